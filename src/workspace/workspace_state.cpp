/*
 * Drives the prediction workspace. A refresh gathers node and journal reads in a local Loaded, and
 * install or installFailure then puts the outcome into the members in one step; refreshes may
 * overlap, and the newest one started is the one that installs. The controlled session lives
 * beside this in session_: start restores it before refreshing, and persistTestSessionCheckpoint
 * saves it, its writes queued in call order. A failed save or restore sets sessionBlockReason_,
 * which verifyTiles respects. Long operations take a hold from host_ and test it again after
 * awaiting, before they change what is shown.
 */
#include "workspace/workspace_state.h"

#include "base/errors.h"
#include "predictions/journal.h"
#include "base/utf_text.h"
#include "wallet/node_connection.h"
#include "workspace/checkpoint_restore.h"

#include <QString>

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace nuv::workspace {

using predictions::Phase6bCapabilityLevel;
using predictions::TransactionLifecycleRecord;

namespace {

constexpr std::int64_t kPage = predictions::kPhase6bPageSize;

// The provider keeps a connection failure's text as it is printed; the
// workspace shows that text unchanged (never with a second prefix).
class ConnectionFailure : public StateError {
public:
    using StateError::StateError;
    std::string printed() const override { return what(); }
};

std::string verificationNotice(std::size_t count) {
    return std::to_string(count) + " transaction(s) require chain verification before any retry.";
}

// The reason as a sentence: its first letter a capital, and its invisible
// characters written out (escapeInvisible's one form, "\u0000", "\u200B"),
// so that a stored value quoted in it never reads as a valid one.
std::string readableReason(const std::string& reason) {
    // Escaping comes before the capital, so a reason that begins with an invisible character
    // begins with a backslash afterwards, which toUpper leaves alone. Working on a QString lets a
    // first letter outside ASCII, such as é, get its capital too.
    QString text = QString::fromStdString(escapeInvisible(reason));
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text.toStdString();
}

// The journal's fixed sentence, and beneath it why and what the user can do.
std::string journalRefusal(const predictions::Phase6bTransactionJournalException& refusal) {
    const std::string reason = refusal.reason();
    // Without a reason the advice is left out as well, and the result is the fixed sentence alone.
    if (reason.empty()) return errorText(refusal);
    return errorText(refusal) + "\nReason: " + readableReason(reason) + "\n" +
           std::string(Phase6bWorkspaceScreenState::kJournalRefusedAdvice);
}

// At any other capability level a refresh still succeeds, but it installs diagnostics and journal
// records without chain data.
bool mayShowData(Phase6bCapabilityLevel capability) {
    return capability == Phase6bCapabilityLevel::phase6bParticipant ||
           capability == Phase6bCapabilityLevel::phase6bOperator;
}

// One load's outcome, kept until all five have settled.
template <class T>
struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};

// Turns a failure into a value, so that awaiting one load cannot leave refresh while the others
// still run. After it ends, either value or error is set.
template <class T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    Settled<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

// Stands in for the positions load when no account is active. It gives an empty page rather than
// no page, so dataLoaded can still become true.
QCoro::Task<predictions::Phase6bPage<predictions::Phase6bPosition>> noPositions() {
    co_return predictions::Phase6bPage<predictions::Phase6bPosition>{};
}

// One write of the checkpoint, in its place of the chain: it starts once every
// earlier write has ended, however that one ended, and lets the next one go
// however it ends itself.
QCoro::Task<> writeInTurn(platform::SecureStore& store, QCoro::Task<predictions::SerialChain::Turn> entering,
                          std::string text) {
    // The turn is a local, so it is released when this coroutine ends, also when the write throws.
    // Without that a failed write would hold up the ones queued behind it.
    predictions::SerialChain::Turn turn = co_await std::move(entering);
    auto writing = store.write(std::string(kTestSessionCheckpointKey), std::move(text));
    co_await std::move(writing);
}

}  // namespace

std::vector<std::string> phase6bWorkspaceSections() {
    return {"Overview", "Models", "Predictions", "Markets", "My Positions", "Claims", "Diagnostics"};
}

// What one successful refresh installs.
struct Phase6bWorkspaceScreenState::Loaded {
    predictions::Phase6bRuntimeDiagnostics diagnostics;
    std::optional<predictions::Phase6bChainConfiguration> configuration;
    std::optional<predictions::Phase6bPage<predictions::Phase6bModel>> models;
    std::optional<predictions::Phase6bPage<predictions::Phase6bPrediction>> predictions;
    std::optional<predictions::Phase6bPage<predictions::Phase6bMarket>> markets;
    std::optional<predictions::Phase6bPage<predictions::Phase6bPosition>> positions;
    std::optional<predictions::Phase6bReconciliationResult> reconciliation;
    std::vector<TransactionLifecycleRecord> records;
    std::size_t needVerification = 0;
};

Phase6bWorkspaceScreenState::Phase6bWorkspaceScreenState(Phase6bWorkspaceServices services,
                                                         Phase6bWorkspaceHost& host, QObject* parent)
    : QObject(parent), services_(std::move(services)), host_(host) {}

// ---------------------------------------------------------------------------
// Life cycle

QCoro::Task<> Phase6bWorkspaceScreenState::start() {
    // The restore must end first: refresh compares the session's pending evidence with the
    // journal, and a restore that came later would replace session_ after that comparison.
    auto alive = host_.hold();
    auto restoring = restoreTestSessionCheckpoint();
    co_await std::move(restoring);
    if (!alive) co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

void Phase6bWorkspaceScreenState::handleLifecycle(platform::AppLifecycleEvent event) {
    using platform::AppLifecycleEvent;
    // These three events mean the application is leaving the foreground; other events change
    // nothing.
    if (event != AppLifecycleEvent::inactive && event != AppLifecycleEvent::paused &&
        event != AppLifecycleEvent::hidden) {
        return;
    }
    if (!host_.hold()) return;
    // Just the typed text is cleared here. modelQuery_ keeps its value, which is why
    // setModelSearchText compares with both.
    if (!modelSearchText_.empty()) {
        modelSearchText_.clear();
        emit modelSearchCleared();
        emit changed();
    }
    emit focusDropRequested();
    // Started and not awaited: the handler returns at once, and a failure shows up through
    // sessionBlockReason_.
    persistTestSessionCheckpoint();
}

QCoro::Task<> Phase6bWorkspaceScreenState::refresh() {
    auto alive = host_.hold();
    if (!alive) co_return;
    // The number tells whether a newer refresh has started since, and the running count keeps
    // loading_ on while refreshes overlap. If 1 and 2 run and 2 ends first, 2 installs and
    // loading_ stays true; when 1 ends it installs nothing, because 1 is not 2, and loading_ goes
    // off.
    const std::uint64_t mine = ++refreshesStarted_;
    ++refreshesRunning_;
    loading_ = true;
    bannerMessage_.reset();
    emit changed();

    std::optional<std::string> failure;
    std::optional<Loaded> loaded;
    try {
        wallet::NuvWalletProvider& provider = services_.provider;
        // A connection kept for a live submission counts as connected even
        // when its node misses the health check: the refresh reads over it
        // and never cuts the submission's watch.
        auto ensuring = provider.ensureConnected();
        const bool connected = co_await std::move(ensuring);
        if (!alive) co_return;
        // Taken after the connection is ensured and held to the end, so all reads of this refresh
        // use one connection even if the provider changes its own meanwhile.
        std::shared_ptr<rpc::RpcClient> client = provider.provider();
        std::shared_ptr<const Nuv> api = provider.api();
        if (!connected || !client || !api) {
            if (provider.lastError()) throw ConnectionFailure(*provider.lastError());
            throw StateError("Unable to connect to NUV-MAINNET.");
        }

        // The account is read once, after the connection wait, and the same address serves the
        // probe, the configuration and the positions.
        const std::optional<wallet::WalletAccount> account = activeAccount();
        std::optional<std::string> address;
        if (account) address = account->address;

        const std::shared_ptr<Phase6bWorkspaceChainReads> reads = services_.chainReads(client, api);
        auto probing = reads->probe(address);
        predictions::Phase6bRuntimeDiagnostics diagnostics = co_await std::move(probing);
        if (!alive) co_return;

        // The journal is prepared before it is loaded, so the records shown are those in force
        // after that step. The prepared list itself supplies just the count for the notice.
        predictions::Phase6bTransactionJournal journal(services_.store, services_.engine);
        auto preparing = journal.prepareStartupReconciliation();
        const std::vector<TransactionLifecycleRecord> toVerify = co_await std::move(preparing);
        if (!alive) co_return;
        auto loadingRecords = journal.load();
        std::vector<TransactionLifecycleRecord> records = co_await std::move(loadingRecords);
        if (!alive) co_return;

        // The records are passed by reference and moved from further down, so the pruning has to
        // be awaited before that move.
        auto pruning = dropStalePendingEvidence(records, alive);
        co_await std::move(pruning);
        if (!alive) co_return;

        Loaded result;
        result.diagnostics = std::move(diagnostics);
        result.records = std::move(records);
        result.needVerification = toVerify.size();

        if (mayShowData(result.diagnostics.compatibility.capability)) {
            // An offset belongs to the account it was paged for. When the account changes, or goes
            // from some to none, the positions start again at the first page.
            if (positionsOwner_ != address) {
                positionOffset_ = 0;
                positionsOwner_ = address;
            }
            // QCoro tasks start running when they are created, so the five loads overlap and the
            // awaits below just collect them in turn.
            auto configuration = settle(reads->loadConfiguration(address));
            auto models = settle(reads->loadModels(modelOffset_));
            auto predictionsPage = settle(reads->loadPredictions(predictionOffset_));
            auto markets = settle(reads->loadMarkets(marketOffset_));
            auto positions = settle(address ? reads->loadPositions(*address, positionOffset_) : noPositions());
            auto c = co_await std::move(configuration);
            auto m = co_await std::move(models);
            auto p = co_await std::move(predictionsPage);
            auto k = co_await std::move(markets);
            auto o = co_await std::move(positions);
            if (!alive) co_return;
            // Reached after all five have settled. One failure fails the whole refresh, and with
            // several the first in this order is reported: if models and markets both fail, the
            // models error is shown.
            for (const std::exception_ptr& error : {c.error, m.error, p.error, k.error, o.error}) {
                if (error) std::rethrow_exception(error);
            }

            predictions::Phase6bReconciliationResult reconciliation;
            // A failure here does not fail the refresh, unlike the five loads. It becomes a result
            // that names the finalized head as unavailable: with head 1200, toBlock is 1200 and
            // unavailableBlocks is {1200}, with the error in the notes.
            try {
                auto reconciling = reads->reconcile();
                reconciliation = co_await std::move(reconciling);
            } catch (const std::exception& e) {
                const std::int64_t head = result.diagnostics.latestFinalizedBlock;
                reconciliation = predictions::Phase6bReconciliationResult{};
                reconciliation.toBlock = head;
                reconciliation.unavailableBlocks = {head};
                reconciliation.notes = {"Finalized event reconciliation failed: " + errorText(e)};
            }
            if (!alive) co_return;

            result.configuration = std::move(c.value);
            result.models = std::move(m.value);
            result.predictions = std::move(p.value);
            result.markets = std::move(k.value);
            result.positions = std::move(o.value);
            result.reconciliation = std::move(reconciliation);
        }
        loaded = std::move(result);
    } catch (const predictions::Phase6bTransactionJournalException& e) {
        failure = journalRefusal(e);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!alive) co_return;

    // An older refresh that ends after a newer one started installs nothing.
    if (mine == refreshesStarted_) {
        if (loaded) {
            install(std::move(*loaded));
        } else {
            installFailure(failure.value_or("Unknown error"));
        }
    }
    // Runs for a superseded refresh too, since it was counted in refreshesRunning_ at its start.
    refreshEnded();
}

// Replaces the members without a signal of its own; refreshEnded emits changed afterwards, so the
// view sees the new data and the loading state together.
void Phase6bWorkspaceScreenState::install(Loaded loaded) {
    diagnostics_ = std::move(loaded.diagnostics);
    configuration_ = std::move(loaded.configuration);
    modelsPage_ = std::move(loaded.models);
    predictionsPage_ = std::move(loaded.predictions);
    marketsPage_ = std::move(loaded.markets);
    positionsPage_ = std::move(loaded.positions);
    reconciliation_ = std::move(loaded.reconciliation);
    journalRecords_ = std::move(loaded.records);
    latestRecord_.reset();
    // The front record counts as the latest, matching installRecord, which puts new records at the
    // front.
    if (!journalRecords_.empty()) latestRecord_ = journalRecords_.front();
    if (loaded.needVerification > 0) {
        bannerMessage_ = verificationNotice(loaded.needVerification);
    } else {
        bannerMessage_.reset();
    }
}

// Clears the chain data so that nothing from an earlier refresh appears beside the error. The
// journal records stay, and with them the verification tiles built from them.
void Phase6bWorkspaceScreenState::installFailure(const std::string& text) {
    diagnostics_.reset();
    configuration_.reset();
    modelsPage_.reset();
    predictionsPage_.reset();
    marketsPage_.reset();
    positionsPage_.reset();
    reconciliation_.reset();
    bannerMessage_ = text;
}

void Phase6bWorkspaceScreenState::refreshEnded() {
    if (refreshesRunning_ > 0) --refreshesRunning_;
    if (refreshesRunning_ == 0) loading_ = false;
    emit changed();
}

// Removes pending call evidence whose record id is missing from the given journal records, then
// saves the session. With evidence for a and b and a journal holding just a, b is dropped.
QCoro::Task<> Phase6bWorkspaceScreenState::dropStalePendingEvidence(
    const std::vector<TransactionLifecycleRecord>& records, Phase6bHold& alive) {
    // The records were read earlier in the refresh, so evidence of an action still in progress
    // might not have its record among them; nothing is dropped until a later refresh.
    if (actionInProgress_ || session_.pendingCallEvidence.empty()) co_return;
    std::set<std::string, std::less<>> ids;
    for (const auto& record : records) ids.insert(record.id());
    // Ids are collected first and erased afterwards, because erasing while iterating could
    // invalidate the iteration.
    std::vector<std::string> stale;
    for (const auto& [id, evidence] : session_.pendingCallEvidence.entries()) {
        if (ids.find(id) == ids.end()) stale.push_back(id);
    }
    if (stale.empty() || !alive) co_return;
    for (const auto& id : stale) session_.pendingCallEvidence.erase(id);
    emit changed();
    auto persisting = persistTestSessionCheckpoint();
    co_await std::move(persisting);
}

// ---------------------------------------------------------------------------
// Checkpoint

Phase6bTestSessionCheckpoint Phase6bWorkspaceScreenState::checkpointOfState() const {
    // Needs a test session, which is dereferenced below; persistTestSessionCheckpoint checks for
    // it first.
    const Phase6bWorkspaceSession& s = session_;
    Phase6bTestSessionCheckpoint::Args a{services_.clock.now(), *s.testSession};
    a.startingBalances = s.startingBalances;
    a.latestBalances = s.latestBalances;
    a.modelId = s.modelId;
    a.predictionId = s.predictionId;
    a.marketId = s.marketId;
    // Evidence passes through JSON into its persisted type. If that type's fromJson throws, the
    // save fails before anything is written, as this runs inside the caller's try block.
    if (s.marketTotalsBaseline) a.marketTotals = Phase6bPersistedMarketTotals::fromJson(s.marketTotalsBaseline->toJson());
    if (s.baselineMarket) a.baselineMarket = Phase6bPersistedMarketEvidence::fromJson(s.baselineMarket->toJson());
    if (s.latestMarket) a.latestMarket = Phase6bPersistedMarketEvidence::fromJson(s.latestMarket->toJson());
    if (s.claimPosition) a.claimPosition = Phase6bPersistedPositionEvidence::fromJson(s.claimPosition->toJson());
    a.pendingCalls = s.pendingCallEvidence.values();
    if (s.testReport) a.completedReport = Phase6bCompletedReportSnapshot::fromJson(s.testReport->toJson());
    return Phase6bTestSessionCheckpoint(std::move(a));
}

// Saves the session as it stands at the call and returns whether that succeeded. Having no session
// counts as success, since there is nothing to save. The result is returned even when the hold is
// gone by then.
QCoro::Task<bool> Phase6bWorkspaceScreenState::persistTestSessionCheckpoint() {
    auto alive = host_.hold();
    if (!session_.testSession) co_return true;
    const std::uint64_t mine = ++checkpointWritesStarted_;
    ++checkpointWritesInFlight_;
    if (alive) emit changed();

    std::optional<std::string> failure;
    try {
        // The text is encoded and its place in the chain taken without suspending in between, so
        // the order of writes matches the order of calls and the last call's state is stored last.
        std::string text = checkpointOfState().encode();
        auto writing = writeInTurn(services_.store, checkpointWrites_.enter(), std::move(text));
        co_await std::move(writing);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (alive) {
        if (!failure) {
            // A success lifts the block just when its write started late enough. If write 4 fails,
            // the threshold becomes at least 5, so write 3 reporting success afterwards leaves the
            // block standing and write 5 can clear it.
            if (mine >= blockLiftedFromWrite_) sessionBlockReason_.reset();
        } else {
            sessionBlockReason_ =
                "Controlled-session evidence is not durably saved. Further session actions are blocked: " + *failure;
            // The maximum keeps the threshold from moving back when setSessionBlockReason has
            // already set it higher.
            blockLiftedFromWrite_ = std::max(blockLiftedFromWrite_, mine + 1);
        }
    }
    // The count covers the whole call however it ends, shown or not.
    --checkpointWritesInFlight_;
    if (alive) emit changed();
    co_return !failure;
}

QCoro::Task<> Phase6bWorkspaceScreenState::restoreTestSessionCheckpoint() {
    auto alive = host_.hold();
    std::optional<std::string> failure;
    try {
        auto reading = services_.store.read(std::string(kTestSessionCheckpointKey));
        const std::optional<std::string> stored = co_await std::move(reading);
        // No stored checkpoint is the normal first start: the session stays as it is and no block
        // is set.
        if (!stored) co_return;
        const Phase6bTestSessionCheckpoint checkpoint = Phase6bTestSessionCheckpoint::decode(*stored);
        if (!alive) co_return;
        const Phase6bTestSessionCheckpoint::Args& c = checkpoint.fields();

        // Built aside and moved into session_ once every conversion has succeeded, so evidence
        // that fails to convert leaves the current session untouched rather than half restored.
        Phase6bWorkspaceSession restored;
        restored.testSession = std::make_shared<Phase6bTestSession>(c.session);
        restored.startingBalances = c.startingBalances;
        restored.latestBalances = c.latestBalances;
        restored.modelId = c.modelId;
        restored.predictionId = c.predictionId;
        restored.marketId = c.marketId;
        if (c.marketTotals) restored.marketTotalsBaseline = totalsFromCheckpoint(*c.marketTotals);
        if (c.baselineMarket) restored.baselineMarket = marketFromCheckpoint(*c.baselineMarket);
        if (c.latestMarket) restored.latestMarket = marketFromCheckpoint(*c.latestMarket);
        if (c.claimPosition) restored.claimPosition = positionFromCheckpoint(*c.claimPosition);
        if (c.completedReport) restored.testReport = reportFromCheckpoint(*c.completedReport);
        for (const auto& pending : c.pendingCalls) restored.pendingCallEvidence.put(pending.recordId(), pending);

        session_ = std::move(restored);
        sessionBlockReason_.reset();
        emit changed();
        co_return;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!alive) co_return;
    sessionBlockReason_ = "Stored controlled-session evidence could not be validated and was not restored: " + *failure;
    emit changed();
}

// ---------------------------------------------------------------------------
// Paging and the models filter

std::int64_t& Phase6bWorkspaceScreenState::offsetField(Phase6bPagedList list) {
    switch (list) {
    case Phase6bPagedList::models: return modelOffset_;
    case Phase6bPagedList::predictions: return predictionOffset_;
    case Phase6bPagedList::markets: return marketOffset_;
    // Positions leave the switch for the final return, which also gives the function a result on
    // every path.
    case Phase6bPagedList::positions: break;
    }
    return positionOffset_;
}

std::int64_t Phase6bWorkspaceScreenState::offset(Phase6bPagedList list) const {
    // The cast lets the reading side share the switch above; the reference is just read and
    // returned as a copy.
    return const_cast<Phase6bWorkspaceScreenState*>(this)->offsetField(list);
}

namespace {

template <class T>
std::optional<std::int64_t> totalOf(const std::optional<predictions::Phase6bPage<T>>& page) {
    if (!page) return std::nullopt;
    return page->total;
}

}  // namespace

void Phase6bWorkspaceScreenState::previousPage(Phase6bPagedList list) {
    std::optional<std::int64_t> total;
    switch (list) {
    case Phase6bPagedList::models: total = totalOf(modelsPage_); break;
    case Phase6bPagedList::predictions: total = totalOf(predictionsPage_); break;
    case Phase6bPagedList::markets: total = totalOf(marketsPage_); break;
    case Phase6bPagedList::positions: total = totalOf(positionsPage_); break;
    }
    // Without a loaded page there is no total to clamp against, so the request is ignored and no
    // refresh starts.
    if (!total) return;
    std::int64_t& field = offsetField(list);
    // An offset smaller than one page goes to 0 instead of below it. The inner max keeps the upper
    // bound from falling under the lower one, which std::clamp requires.
    field = std::clamp<std::int64_t>(field - kPage, 0, std::max<std::int64_t>(*total, 0));
    emit changed();
    startRefresh();
}

void Phase6bWorkspaceScreenState::nextPage(Phase6bPagedList list) {
    // Presses add up even while a refresh runs: two in a row move the offset by twice kPage, and
    // the refresh started by the second is the one that installs.
    offsetField(list) += kPage;
    emit changed();
    startRefresh();
}

QCoro::Task<> Phase6bWorkspaceScreenState::startRefresh() {
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

void Phase6bWorkspaceScreenState::setModelSearchText(std::string text) {
    // Both must match, since handleLifecycle can empty the text alone. With text "" and query
    // "abc", setting "" still has to reset the query.
    if (text == modelSearchText_ && text == modelQuery_) return;
    modelSearchText_ = text;
    modelQuery_ = std::move(text);
    emit changed();
}

void Phase6bWorkspaceScreenState::setModelStatusFilter(std::string filter) {
    if (filter == modelStatusFilter_) return;
    modelStatusFilter_ = std::move(filter);
    emit changed();
}

// ---------------------------------------------------------------------------
// Lookups and the action side

bool Phase6bWorkspaceScreenState::dataLoaded() const {
    // Diagnostics and the reconciliation are not asked for; the five parts named here are
    // installed together or not at all.
    return configuration_ && modelsPage_ && predictionsPage_ && marketsPage_ && positionsPage_;
}

std::shared_ptr<const Nuv> Phase6bWorkspaceScreenState::walletApi() const { return services_.provider.api(); }

std::optional<wallet::WalletAccount> Phase6bWorkspaceScreenState::activeAccount() const {
    return services_.accounts.activeAccount();
}

void Phase6bWorkspaceScreenState::setActionInProgress(bool inProgress) {
    if (actionInProgress_ == inProgress) return;
    actionInProgress_ = inProgress;
    emit changed();
}

void Phase6bWorkspaceScreenState::setPositionRead(std::optional<Phase6bPositionRead> read) {
    positionRead_ = std::move(read);
    emit changed();
}

bool Phase6bWorkspaceScreenState::positionsCover(const predictions::BigInt& tokenId) const {
    const auto& page = positionsPage_;
    // With no page, or one that does not say how much it scanned, there is no range to be outside
    // of, so the token counts as covered. Otherwise the range is half open: offset 40 with 20
    // scanned covers 40 to 59 and not 60.
    if (!page || !page->scanned) return true;
    return tokenId >= page->offset && tokenId < predictions::BigInt(page->offset + *page->scanned);
}

void Phase6bWorkspaceScreenState::installRecord(const TransactionLifecycleRecord& record) {
    // A known record is replaced where it stands, so the list keeps its order, while a new one
    // goes to the front. Either way it becomes the latest record.
    const auto same = std::find_if(journalRecords_.begin(), journalRecords_.end(),
                                   [&](const TransactionLifecycleRecord& r) { return r.id() == record.id(); });
    if (same != journalRecords_.end()) {
        *same = record;
    } else {
        journalRecords_.insert(journalRecords_.begin(), record);
    }
    latestRecord_ = record;
    emit changed();
}

// Lists the records that are still open or have pending evidence, in journal order. The tiles are
// computed afresh at each call from the journal, the session and the engine's active intents.
std::vector<Phase6bVerifyTile> Phase6bWorkspaceScreenState::verifyTiles() const {
    using predictions::TransactionLifecycleState;
    const bool held = actionInProgress_ || checkpointWritesInFlight_ > 0;
    std::vector<Phase6bVerifyTile> tiles;
    for (const TransactionLifecycleRecord& record : journalRecords_) {
        const TransactionLifecycleState s = record.state();
        const bool open = s == TransactionLifecycleState::submitted || s == TransactionLifecycleState::inBlock ||
                          s == TransactionLifecycleState::finalized ||
                          s == TransactionLifecycleState::unknownNeedsVerification;
        // Evidence keeps a record listed even after its state has left the open ones.
        const bool evidence = session_.pendingCallEvidence.contains(record.id());
        if (!open && !evidence) continue;
        const bool live = services_.engine.activeIntents().contains(record.intentKey());
        // The tile is disabled during an action, during a checkpoint write and while the engine
        // still has the intent active. A session block disables just the records with evidence: a
        // finalized record without any can still be verified under a block.
        tiles.push_back({record, evidence, live, !held && !live && !(evidence && sessionBlockReason_)});
    }
    return tiles;
}

bool Phase6bWorkspaceScreenState::verifyJournalRecord(const std::string& recordId) {
    if (!host_.hold()) return false;
    // The tiles are worked out again here, so a tile that was enabled when drawn but is held now
    // is refused. An unlisted id gives false as well.
    for (Phase6bVerifyTile& tile : verifyTiles()) {
        if (tile.record.id() != recordId) continue;
        if (!tile.enabled) return false;
        emit verifyRequested(QString::fromStdString(recordId));
        // True means the request was made, also when no action is set and the signal alone carries
        // it. The record can be moved because the tiles are this call's own copy.
        if (verifyAction_) verifyAction_(*this, std::move(tile.record));
        return true;
    }
    return false;
}

void Phase6bWorkspaceScreenState::sessionChanged() { emit changed(); }

void Phase6bWorkspaceScreenState::setSessionBlockReason(std::optional<std::string> reason) {
    // Writes already started hold a state from before this reason, so their success must not clear
    // it. With 5 started the threshold becomes 6, and the next save is the first that can lift the
    // block. Clearing the reason leaves the threshold alone.
    if (reason) blockLiftedFromWrite_ = checkpointWritesStarted_ + 1;
    sessionBlockReason_ = std::move(reason);
    emit changed();
}

void Phase6bWorkspaceScreenState::showMessage(const std::string& text) {
    if (host_.hold()) host_.showMessage(text);
}

}  // namespace nuv::workspace
