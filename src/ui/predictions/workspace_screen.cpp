/*
 * Joins one workspace page to its session state and to the guarded path for actions. Requests from
 * the page arrive as strings and indexes, are resolved against the loaded data, and go to the
 * state (loading, paging, verifying) or to the action path (stake, unstake, claim, finalize).
 * Changes come back as signals, on which the page reads maps built from the state. The live
 * submission belongs to the app context, so it may have been started by another workspace.
 * Coroutines take a guard before they wait and test it before touching the screen again.
 */
#include "ui/predictions/workspace_screen.h"

#include "base/decimal.h"
#include "platform/app_lifecycle.h"
#include "platform/clipboard.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/predictions/action_prompts.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/predictions/workspace_tabs.h"
#include "wallet/account_manager.h"
#include "wallet/node_connection.h"
#include "workspace/post_state.h"
#include "workspace/workspace_verification.h"

#include <utility>

namespace nuv::ui {

using workspace::Phase6bPagedList;

namespace {

// The match is exact and case-sensitive: "models" finds its list, "Models" gives nullopt, and the
// paging calls then do nothing.
std::optional<Phase6bPagedList> listNamed(const QString& name) {
    if (name == QLatin1String("models")) return Phase6bPagedList::models;
    if (name == QLatin1String("predictions")) return Phase6bPagedList::predictions;
    if (name == QLatin1String("markets")) return Phase6bPagedList::markets;
    if (name == QLatin1String("positions")) return Phase6bPagedList::positions;
    return std::nullopt;
}

QString orEmpty(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

// A token id as the views write it.
std::optional<predictions::BigInt> tokenIdOf(const QString& text) { return parseCanonicalDecimal(text.toStdString()); }

// The market of the loaded markets page with this token id.
std::optional<predictions::Phase6bMarket> marketOf(const workspace::Phase6bWorkspaceScreenState& state,
                                                   const QString& tokenId) {
    // Ids are compared as numbers after parsing, and text the parser refuses finds no market. Only
    // the page now loaded is searched, so a market that has been paged away is not found and the
    // action asked for it does not start.
    const auto id = tokenIdOf(tokenId);
    if (!id || !state.marketsPage()) return std::nullopt;
    for (const auto& market : state.marketsPage()->items) {
        // Returned as a copy, so an action that waits on dialogs keeps its market even when a
        // refresh replaces the page.
        if (market.tokenId == *id) return market;
    }
    return std::nullopt;
}

}  // namespace

// The workspace's view of this screen: the screen's own guard and messages.
class Phase6bWorkspaceScreen::Host final : public workspace::Phase6bWorkspaceHost {
public:
    explicit Host(Phase6bWorkspaceScreen& screen) : screen_(screen) {}
    workspace::Phase6bHold hold() override {
        // The guard is captured by value and the closure keeps no pointer to this host, so a hold
        // can still be asked after a wait during which the screen went away.
        return workspace::Phase6bHold([alive = screen_.guard()] { return alive.shown(); });
    }
    void showMessage(const std::string& text) override { screen_.showMessage(QString::fromStdString(text)); }

private:
    Phase6bWorkspaceScreen& screen_;
};

// Factories and prompts that are left empty get the engine's and the dialogs' own versions; a
// caller that passes them replaces these.
Phase6bWorkspaceScreen::Phase6bWorkspaceScreen(AppContext& context, workspace::Phase6bWorkspaceChainFactory chainReads,
                                               workspace::Phase6bActionChainFactory actionChain,
                                               std::unique_ptr<workspace::Phase6bActionPrompts> actionPrompts)
    : ScreenState(QStringLiteral("qml/predictions/WorkspacePage.qml")), context_(context) {
    wallet::NuvWalletProvider& provider = context.connection();
    if (!chainReads) chainReads = workspace::engineChainReads(provider.endpoint());
    if (!actionChain) actionChain = workspace::engineActionChain(provider.endpoint());
    // The objects are made in order of need: host, state, recording, action host, prompts, path.
    // Each is given references to earlier ones, so a step moved up would dereference a null
    // pointer.
    host_ = std::make_unique<Host>(*this);
    state_ = std::make_unique<workspace::Phase6bWorkspaceScreenState>(
        workspace::Phase6bWorkspaceServices{context.store, context.clock, context.engine, provider, context.accounts,
                                            std::move(chainReads)},
        *host_);
    sessionRecording_ = std::make_unique<workspace::Phase6bSessionRecording>(*state_);
    state_->setVerifyAction(workspace::journalVerificationAction(sessionRecording_->evidenceRecorder()));

    actionHost_ = std::make_unique<workspace::Phase6bWorkspaceActionHost>(*state_, *host_, provider);
    actionPrompts_ = actionPrompts ? std::move(actionPrompts)
                                   : std::make_unique<Phase6bWorkspaceActionPrompts>(context, *this);
    // The post-state lambda below captures this reference and is kept by the action path, so the
    // clock must outlive the path. It comes from the context, not from this screen.
    platform::Clock& clock = context.clock;
    workspace::Phase6bActionServices services{
        context.store,
        clock,
        context.engine,
        context.accounts,
        std::move(actionChain),
        [&clock](std::shared_ptr<const Nuv> api, std::string callName, predictions::Json arguments) {
            return workspace::Phase6bPostStateVerifier(std::move(api), clock)
                .forCall(std::move(callName), std::move(arguments));
        },
        sessionRecording_->hooks()};
    // The path runs on the same submission object whose signals are connected below. That sharing
    // is what lets one workspace show what another one started.
    services.live = &context.liveSubmission;
    actionPath_ = std::make_unique<workspace::Phase6bActionPath>(std::move(services), *actionHost_, *actionPrompts_);

    workspace::Phase6bLiveSubmission& live = context.liveSubmission;
    connect(&live, &workspace::Phase6bLiveSubmission::changed, this, &Phase6bWorkspaceScreen::tick);
    // A workspace opened while another one's submission ran learns its end;
    // when it is the screen the user sees, the outcome's teller has it tell
    // that outcome, which refreshes first.
    connect(&live, &workspace::Phase6bLiveSubmission::ended, this, [this, &live] {
        // Without this test the state would be refreshed twice for one ending, here and again in
        // tellOutcome(). navigator() may be null, so it is checked before top() is asked.
        const bool tellsIt = live.waitingOutcome() && navigator() && navigator()->top() == this;
        if (isShown() && !state_->actionInProgress() && !tellsIt) state_->refresh();
    });
    connect(state_.get(), &workspace::Phase6bWorkspaceScreenState::changed, this, &Phase6bWorkspaceScreen::changed);
    connect(state_.get(), &workspace::Phase6bWorkspaceScreenState::modelSearchCleared, this,
            &Phase6bWorkspaceScreen::modelSearchCleared);
    connect(state_.get(), &workspace::Phase6bWorkspaceScreenState::focusDropRequested, this,
            &Phase6bWorkspaceScreen::focusDropRequested);
    // The Overview's account rows follow the active account at once.
    connect(&context.accounts, &wallet::AccountManager::changed, this, &Phase6bWorkspaceScreen::changed);
    // This link goes one way: changed also raises overviewChanged, but overviewChanged does not
    // raise changed. The provider's signal can therefore reach the overview alone.
    connect(this, &Phase6bWorkspaceScreen::changed, this, &Phase6bWorkspaceScreen::overviewChanged);
    // Its connection row follows the connection, alone: a closed connection
    // is said at once, and nothing else is drawn again for it (the market
    // cards keep their keyboard focus).
    connect(&provider, &wallet::NuvWalletProvider::changed, this, &Phase6bWorkspaceScreen::overviewChanged);
}

Phase6bWorkspaceScreen::~Phase6bWorkspaceScreen() {
    // Cut first, because the handler uses state_, which is reset below, while the QObject base
    // would drop the connection only after this body. If onRemoved() has already cut it, this does
    // nothing.
    QObject::disconnect(lifecycleConnection_);
    // The path refers to its host and prompts, they to the state, the state
    // to the host: each goes before what it refers to.
    actionPath_.reset();
    actionPrompts_.reset();
    actionHost_.reset();
    sessionRecording_.reset();
    // host_ is not reset here: it is destroyed with the remaining members after this body, when
    // the state that refers to it is gone.
    state_.reset();
}

void Phase6bWorkspaceScreen::tick() {
    // Emitted before the test and whatever its result, so the page also hears of the change that
    // ends a submission.
    emit submissionChanged();
    const workspace::Phase6bLiveSubmission& live = context_.liveSubmission;
    if (isShown() && live.active() && live.deadline()) {
        // Each alarm calls tick() again, which sets the next, so the count goes on by itself until
        // the screen is hidden, the submission ends or its deadline is gone. A tick caused by the
        // changed signal replaces the alarm in countdown_ instead of adding a second one.
        countdown_ = context_.clock.alarm(std::chrono::seconds(1), [this] { tick(); });
    } else {
        countdown_.reset();
    }
}

void Phase6bWorkspaceScreen::onShown() {
    // Opened while a submission runs: it counts from now.
    tick();
    // The lifecycle source is optional; without one the state simply gets no such events. The
    // connection is stored so that onRemoved() and the destructor can cut it.
    if (context_.lifecycle) {
        lifecycleConnection_ = connect(context_.lifecycle, &platform::AppLifecycleSource::lifecycleEvent, this,
                                       [this](platform::AppLifecycleEvent event) { state_->handleLifecycle(event); });
    }
    // Loading starts after the next frame, which lets the page appear before the state begins its
    // work.
    afterNextFrame([this] { state_->start(); });
}

// Stops only what belongs to this screen. A running submission is the context's and is not stopped
// by leaving the workspace.
void Phase6bWorkspaceScreen::onRemoved() {
    QObject::disconnect(lifecycleConnection_);
    countdown_.reset();
}

// ---------------------------------------------------------------------------
// What the page shows

QStringList Phase6bWorkspaceScreen::sections() const {
    QStringList out;
    for (const std::string& title : workspace::phase6bWorkspaceSections()) out.append(QString::fromStdString(title));
    return out;
}

QString Phase6bWorkspaceScreen::bannerMessage() const { return orEmpty(state_->bannerMessage()); }

QString Phase6bWorkspaceScreen::sessionBlockReason() const { return orEmpty(state_->sessionBlockReason()); }

QString Phase6bWorkspaceScreen::sessionLine() const {
    const auto& session = state_->session().testSession;
    if (!session) return {};
    const QString id = QString::fromStdString(session->testSessionId());
    // Asked before nextStage(), because a session can be finished with stages left over: with 9
    // records the line reads "finished, 9 of 15 stages recorded". The 15 is written into all three
    // texts, so a change in the number of stages has to be made here too.
    if (session->isFinished()) {
        return QStringLiteral("Controlled test session %1 restored: finished, %2 of 15 stages recorded.")
            .arg(id)
            .arg(session->records().size());
    }
    if (const auto next = session->nextStage()) {
        const auto& stage = workspace::Phase6bTestLifecycle::definitionFor(*next);
        // The title is converted by pointer and length, so it need not end in a null character.
        return QStringLiteral("Controlled test session %1 restored: stage %2 of 15 (%3) is open.")
            .arg(id)
            .arg(stage.number)
            .arg(QString::fromUtf8(stage.title.data(), qsizetype(stage.title.size())));
    }
    // Reached when no stage is left to open but the session has not been marked finished.
    return QStringLiteral("Controlled test session %1 restored: all 15 stages recorded.").arg(id);
}

QVariantMap Phase6bWorkspaceScreen::submission() const {
    const workspace::Phase6bLiveSubmission& live = context_.liveSubmission;
    // With nothing in view the map holds "active" alone, so the page has to test that key before
    // it reads the others.
    if (!live.inView()) return {{QStringLiteral("active"), false}};
    // The time left is worked out at the moment of reading. It moves on the page only because
    // tick() emits submissionChanged and the page reads the map again.
    const workspace::Phase6bLiveSubmissionView v = live.view(context_.clock.now());
    return {{QStringLiteral("active"), true},
            {QStringLiteral("title"), QString::fromStdString(v.title)},
            {QStringLiteral("record"), QString::fromStdString(v.record)},
            {QStringLiteral("activity"), QString::fromStdString(v.activity)},
            {QStringLiteral("timeLeft"), QString::fromStdString(v.timeLeft)},
            {QStringLiteral("warning"), QString::fromStdString(v.warning)}};
}

QString Phase6bWorkspaceScreen::emptyTitle() const {
    return state_->loading() ? QStringLiteral("Loading the runtime state") : QStringLiteral("Runtime state unavailable");
}

QString Phase6bWorkspaceScreen::emptyIcon() const {
    return state_->loading() ? QStringLiteral("sync") : QStringLiteral("cloudOff");
}

QString Phase6bWorkspaceScreen::emptyMessage() const {
    // Loading comes first, so a banner left from an earlier attempt is not shown as the reason
    // while a new one runs.
    if (state_->loading()) {
        return QStringLiteral("Connecting to NUV-MAINNET and reading the runtime identity, the transaction journal "
                              "and the first page of each list.");
    }
    const QString banner = bannerMessage();
    return banner.isEmpty() ? QStringLiteral("Connect to NUV-MAINNET and refresh.") : banner;
}

QVariantMap Phase6bWorkspaceScreen::compatibilityView() const {
    // Needs only the diagnostics, whereas the tab maps below wait for dataLoaded() and are empty
    // until then.
    if (!state_->diagnostics()) return {};
    return tabs::compatibilityView(*state_->diagnostics());
}

QVariantMap Phase6bWorkspaceScreen::overview() const {
    if (!dataLoaded()) return {};
    // Account and connection are read from the context, not from the state, which is why the
    // constructor also links their own changed signals to the overview.
    return tabs::overviewTab(*state_, context_.accounts.activeAccount(),
                             tabs::connectionRow(detail::connectionLine(context_.connection())));
}
QVariantMap Phase6bWorkspaceScreen::models() const { return dataLoaded() ? tabs::modelsTab(*state_) : QVariantMap(); }
QVariantMap Phase6bWorkspaceScreen::predictions() const {
    return dataLoaded() ? tabs::predictionsTab(*state_) : QVariantMap();
}
QVariantMap Phase6bWorkspaceScreen::markets() const { return dataLoaded() ? tabs::marketsTab(*state_) : QVariantMap(); }
QVariantMap Phase6bWorkspaceScreen::positions() const {
    return dataLoaded() ? tabs::positionsTab(*state_) : QVariantMap();
}
QVariantMap Phase6bWorkspaceScreen::claims() const { return dataLoaded() ? tabs::claimsTab(*state_) : QVariantMap(); }
QVariantMap Phase6bWorkspaceScreen::diagnostics() const {
    return dataLoaded() ? tabs::diagnosticsTab(*state_) : QVariantMap();
}

// ---------------------------------------------------------------------------
// What the page does

void Phase6bWorkspaceScreen::refresh() {
    if (isShown()) state_->refresh();
}

void Phase6bWorkspaceScreen::previousPage(const QString& list) {
    if (const auto which = listNamed(list); which && isShown()) state_->previousPage(*which);
}

void Phase6bWorkspaceScreen::nextPage(const QString& list) {
    if (const auto which = listNamed(list); which && isShown()) state_->nextPage(*which);
}

void Phase6bWorkspaceScreen::setModelSearchText(const QString& text) { state_->setModelSearchText(text.toStdString()); }

void Phase6bWorkspaceScreen::setModelStatusFilter(const QString& filter) {
    state_->setModelStatusFilter(filter.toStdString());
}

void Phase6bWorkspaceScreen::openModel(int index) {
    const auto& page = state_->modelsPage();
    // The index counts within the page now loaded: with 10 items, 0 to 9 are accepted and 10 is
    // ignored. The sign is tested before the cast to an unsigned type.
    if (!isShown() || !page || index < 0 || std::size_t(index) >= page->items.size()) return;
    showModel(page->items[std::size_t(index)]);
}

void Phase6bWorkspaceScreen::copyDiagnostics() {
    if (!dataLoaded()) return;
    // Takes the JSON out of the same map the tab is drawn from, so the copy matches what a fresh
    // read of the tab shows.
    copyText(tabs::diagnosticsTab(*state_).value(QStringLiteral("json")).toString());
}

void Phase6bWorkspaceScreen::stake(const QString& tokenId, const QString& side) {
    using Side = workspace::Phase6bActionPath::Side;
    // Any other text must be stopped here, because the choice below takes everything but "Yes" as
    // no: without this test a "yes" in small letters would open a stake on the No side.
    if (!isShown() || (side != QLatin1String("Yes") && side != QLatin1String("No"))) return;
    if (auto market = marketOf(*state_, tokenId)) {
        actionPath_->stakeDialog(std::move(*market), side == QLatin1String("Yes") ? Side::yes : Side::no);
    }
}

void Phase6bWorkspaceScreen::unstake(const QString& tokenId) {
    if (!isShown()) return;
    auto market = marketOf(*state_, tokenId);
    if (!market) return;
    // Both the market and a position in it must be found. If either is missing the request ends
    // without a dialog.
    if (auto position = tabs::positionFor(*state_, market->tokenId)) {
        actionPath_->unstakeDialog(std::move(*market), std::move(*position));
    }
}

void Phase6bWorkspaceScreen::claim(const QString& tokenId) {
    if (!isShown()) return;
    // Unlike staking, a claim needs only a readable token id, so it also works for a market that
    // is not on the loaded page.
    if (auto id = tokenIdOf(tokenId)) actionPath_->claim(std::move(*id));
}

void Phase6bWorkspaceScreen::adminFinalize(const QString& tokenId) {
    if (!isShown()) return;
    if (auto market = marketOf(*state_, tokenId)) actionPath_->chooseSettlementOutcome(std::move(*market), true);
}
void Phase6bWorkspaceScreen::verify(const QString& recordId) {
    if (isShown()) state_->verifyJournalRecord(recordId.toStdString());
}
void Phase6bWorkspaceScreen::openLatestReceipt() {
    if (!isShown() || !navigator() || !state_->latestRecord()) return;
    // The record is copied into the receipt, which keeps showing it as it was when opened even if
    // a newer record becomes the latest.
    openReceipt(*navigator(), context_.clipboard, *state_->latestRecord());
}

QCoro::Task<> Phase6bWorkspaceScreen::showModel(predictions::Phase6bModel model) {
    auto alive = guard();
    if (!alive || !navigator()) co_return;
    auto pushing = navigator()->push(std::make_unique<Phase6bModelDetailScreen>(std::move(model)));
    co_await std::move(pushing);
    // The push completes when the detail screen is closed, and by then this screen may be gone as
    // well, so state_ must not be touched before this test.
    if (!alive) co_return;
    auto refreshing = state_->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<> Phase6bWorkspaceScreen::copyText(QString text) {
    auto alive = guard();
    try {
        auto copying = context_.clipboard.setText(std::move(text));
        co_await std::move(copying);
    } catch (const std::exception&) {
        // A failed copy ends here quietly; the message below appears only after success.
        co_return;
    }
    if (!alive) co_return;
    showMessage(QString::fromUtf8(kCopied));
}

QCoro::Task<> Phase6bWorkspaceScreen::tellOutcome(workspace::Phase6bOutcomeClaim claim) {
    auto alive = guard();
    if (!claim || !alive) co_return;
    // The refresh runs before anything is told, so the workspace under the receipt already shows
    // the data after the submission.
    auto refreshing = state_->refresh();
    co_await std::move(refreshing);
    // If the screen went away during the refresh, the claim is given up without told(), so the
    // outcome is not marked as told by a screen nobody saw.
    if (!alive || !navigator()) co_return;
    const workspace::Phase6bSubmissionOutcome outcome = claim.outcome();
    // Marked before the receipt is pushed, because that push completes only when the user closes
    // the receipt. Marking it afterwards would leave the outcome untold all that time. The lines
    // below read the copy taken above, not the claim.
    claim.told();
    if (!outcome.record) {
        showMessage(QString::fromStdString(outcome.sentence()));
        co_return;
    }
    // The note goes along here, so a submission cancelled at the second authentication gets its
    // muted look, which openLatestReceipt() cannot give.
    auto receipt = navigator()->push(
        std::make_unique<FinalizedTransactionReceiptScreen>(*outcome.record, context_.clipboard, outcome.note));
    co_await std::move(receipt);
}

// ---------------------------------------------------------------------------
// Model detail

Phase6bModelDetailScreen::Phase6bModelDetailScreen(predictions::Phase6bModel model)
    : ScreenState(QStringLiteral("qml/predictions/ModelDetailPage.qml")),
      model_(std::move(model)),
      detail_(tabs::modelDetail(model_)) {}

// Title, rows and JSON all come from the one map the constructor made from its own model, so the
// page stays the same while the workspace behind it loads anew.
QString Phase6bModelDetailScreen::title() const { return detail_.value(QStringLiteral("title")).toString(); }
QVariantList Phase6bModelDetailScreen::rows() const { return detail_.value(QStringLiteral("rows")).toList(); }
QString Phase6bModelDetailScreen::json() const { return detail_.value(QStringLiteral("json")).toString(); }

}  // namespace nuv::ui
