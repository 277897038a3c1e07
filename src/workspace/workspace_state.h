#pragma once
// The AI Predictions workspace without its widgets: everything the screen
// shows and every flag its actions consult, the refresh that is the only way
// chain state enters it, and the restored controlled test session with its
// checkpoint writes. The screen (ui/predictions/workspace_screen.h) owns one,
// implements its host and draws from it; tests drive it alone.
//
//   Phase6bWorkspaceScreenState state(services, host);
//   co_await state.start();          // after the first frame: restore, then refresh
//   state.nextPage(Phase6bPagedList::models);
//   state.diagnostics()->compatibility.capability;
//
// Every change of what the screen shows ends with changed(). Every coroutine
// takes the host's hold before its first wait and, after each wait, touches
// nothing unless the hold says the screen is still shown.

#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/secure_store.h"
#include "predictions/engine_state.h"
#include "predictions/lifecycle_record.h"
#include "predictions/serial_chain.h"
#include "wallet/account_manager.h"
#include "workspace/pending_calls.h"
#include "workspace/test_report.h"
// moc cannot read the chain bindings' macros, and needs none of them.
#ifndef Q_MOC_RUN
#include "workspace/action_dialogs.h"
#include "workspace/workspace_chain.h"
#endif

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::wallet {
class NuvWalletProvider;
}

namespace nuv::workspace {

inline constexpr std::string_view kTestSessionCheckpointKey = "phase6b_controlled_test_session_checkpoint_v1";

// The seven tab titles, in order.
std::vector<std::string> phase6bWorkspaceSections();

// Held by one coroutine across its waits: says whether the workspace's screen
// is still shown (and so whether its state may be touched).
class Phase6bHold {
public:
    Phase6bHold() = default;
    explicit Phase6bHold(std::function<bool()> shown) : shown_(std::move(shown)) {}
    explicit operator bool() const { return shown_ && shown_(); }

private:
    std::function<bool()> shown_;
};

// What the workspace asks of the screen that shows it.
class Phase6bWorkspaceHost {
public:
    virtual ~Phase6bWorkspaceHost() = default;
    // A hold for one coroutine: while it is held the state is not deleted
    // (unless the program ends, and then the hold says gone).
    virtual Phase6bHold hold() = 0;
    // One transient message; nothing once the screen is gone.
    virtual void showMessage(const std::string& text) = 0;
};

// The shared objects the workspace works with; all outlive it.
struct Phase6bWorkspaceServices {
    platform::SecureStore& store;
    platform::Clock& clock;
    predictions::EngineState& engine;
    wallet::NuvWalletProvider& provider;
    wallet::AccountManager& accounts;
    // The reads of one refresh, on the connection it found.
    Phase6bWorkspaceChainFactory chainReads;
};

// The restored controlled test session and the evidence the workspace holds
// for it (all empty without a session).
struct Phase6bWorkspaceSession {
    // Shared, so that an action can tell whether the session it started with
    // is still the one installed.
    std::shared_ptr<Phase6bTestSession> testSession;
    Phase6bBalanceMap startingBalances;
    Phase6bBalanceMap latestBalances;
    std::optional<Phase6bMarketTotalsObservation> marketTotalsBaseline;
    std::optional<predictions::Phase6bMarket> baselineMarket;
    std::optional<predictions::Phase6bMarket> latestMarket;
    std::optional<predictions::Phase6bPosition> claimPosition;
    std::optional<Phase6bTestReport> testReport;
    Phase6bPendingCalls pendingCallEvidence;
    std::optional<std::string> modelId;
    std::optional<std::string> predictionId;
    std::optional<std::string> marketId;
};

// The lists that page through chain state.
enum class Phase6bPagedList { models, predictions, markets, positions };

// One Verify tile of the Diagnostics tab: a journal record whose chain
// outcome is still open, or that carries pending session evidence.
struct Phase6bVerifyTile {
    predictions::TransactionLifecycleRecord record;
    bool hasPendingEvidence = false;
    // Its submission still runs in this process (a workspace opened again
    // meanwhile): the runner writes the record until it ends.
    bool submissionLive = false;
    // Not while a review, submission or verification runs, nor while a
    // checkpoint write is in flight, nor while the record's submission is
    // live; a record with pending evidence also not while the session is
    // blocked.
    bool enabled = false;
};

class Phase6bWorkspaceScreenState;

// The journal-record verification a Verify tile runs (set by the code that
// verifies; none in a build without it).
using Phase6bVerifyAction =
    std::function<QCoro::Task<>(Phase6bWorkspaceScreenState& state, predictions::TransactionLifecycleRecord record)>;

class Phase6bWorkspaceScreenState : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view kAllModels = "All";
    // Beneath a refused journal's sentence and its reason: what it means and
    // what the user can do. No screen of the wallet repairs or removes a
    // journal (it may hold the only record of a transaction the node has).
    static constexpr std::string_view kJournalRefusedAdvice =
        "Signing in AI Predictions stays blocked until the journal can be read, so that no transaction is sent "
        "twice, and the journal is kept exactly as stored. Sending NUVT and staking still work. For help, contact "
        "support (the Network & Release screen, opened from the home screen).";

    Phase6bWorkspaceScreenState(Phase6bWorkspaceServices services, Phase6bWorkspaceHost& host,
                                QObject* parent = nullptr);

    // --- life cycle -------------------------------------------------------

    // What runs after the first frame: the checkpoint restore, then (while
    // the screen is shown) the first refresh.
    QCoro::Task<> start();
    // Loads everything again. Catches every failure itself: the banner says
    // it (a refused journal with its reason and kJournalRefusedAdvice on
    // lines of their own). Refreshes may overlap: only the one started last
    // installs its result, and loading() stays true until none runs.
    QCoro::Task<> refresh();
    // Inactive, paused, hidden: the search field is emptied (the models stay
    // filtered by the query), the focus is dropped and the checkpoint is
    // written without waiting. Resumed and detached change nothing.
    void handleLifecycle(platform::AppLifecycleEvent event);

    // --- the controlled session's checkpoint --------------------------------

    // True when there is no session or the checkpoint was written; false
    // (with sessionBlockReason set) when it was not. Writes run one after
    // another in call order, each with the state as it was when called. A
    // written checkpoint clears sessionBlockReason unless the block was set
    // after this write started.
    QCoro::Task<bool> persistTestSessionCheckpoint();
    // Installs the stored checkpoint, if any; a stored one that cannot be
    // used sets sessionBlockReason and is left in the store as it is.
    QCoro::Task<> restoreTestSessionCheckpoint();

    // --- what the tabs change ----------------------------------------------

    // The previous page: the offset 25 lower, kept within 0 and the page's
    // total; the next page: 25 higher. Each starts a refresh. A list whose
    // page is not loaded does not move.
    void previousPage(Phase6bPagedList list);
    void nextPage(Phase6bPagedList list);
    // What the search field shows and, through it, the query.
    void setModelSearchText(std::string text);
    void setModelStatusFilter(std::string filter);

    // --- fields ---------------------------------------------------------------

    const std::optional<predictions::Phase6bRuntimeDiagnostics>& diagnostics() const { return diagnostics_; }
    const std::optional<predictions::Phase6bChainConfiguration>& configuration() const { return configuration_; }
    const std::optional<predictions::Phase6bPage<predictions::Phase6bModel>>& modelsPage() const {
        return modelsPage_;
    }
    const std::optional<predictions::Phase6bPage<predictions::Phase6bPrediction>>& predictionsPage() const {
        return predictionsPage_;
    }
    const std::optional<predictions::Phase6bPage<predictions::Phase6bMarket>>& marketsPage() const {
        return marketsPage_;
    }
    const std::optional<predictions::Phase6bPage<predictions::Phase6bPosition>>& positionsPage() const {
        return positionsPage_;
    }
    const std::optional<predictions::Phase6bReconciliationResult>& reconciliation() const { return reconciliation_; }
    // Newest first, as the journal keeps them.
    const std::vector<predictions::TransactionLifecycleRecord>& journalRecords() const { return journalRecords_; }
    const std::optional<predictions::TransactionLifecycleRecord>& latestRecord() const { return latestRecord_; }
    const Phase6bWorkspaceSession& session() const { return session_; }
    int checkpointWritesInFlight() const { return checkpointWritesInFlight_; }
    const std::optional<std::string>& sessionBlockReason() const { return sessionBlockReason_; }
    bool actionInProgress() const { return actionInProgress_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& bannerMessage() const { return bannerMessage_; }
    std::int64_t offset(Phase6bPagedList list) const;
    const std::optional<std::string>& positionsOwner() const { return positionsOwner_; }
    const std::string& modelStatusFilter() const { return modelStatusFilter_; }
    const std::string& modelQuery() const { return modelQuery_; }
    const std::string& modelSearchText() const { return modelSearchText_; }

    // The configuration and all four pages are present.
    bool dataLoaded() const;
    // The loaded positions page looked at that market (a page that does not
    // say what it scanned covers whatever it was asked for).
    bool positionsCover(const predictions::BigInt& tokenId) const;
    // The read of the signer's position that a market card's stake runs
    // before any authentication, while it runs.
    const std::optional<Phase6bPositionRead>& positionRead() const { return positionRead_; }
    // How many refreshes are running.
    int refreshesRunning() const { return refreshesRunning_; }

    // The connection's API root and the active account, looked up without
    // subscribing; the root may be null when not connected.
    std::shared_ptr<const Nuv> walletApi() const;
    std::optional<wallet::WalletAccount> activeAccount() const;

    // --- Verify ----------------------------------------------------------------

    // The shared objects and a hold of the screen, for the verify action.
    const Phase6bWorkspaceServices& services() const { return services_; }
    Phase6bHold hold() { return host_.hold(); }

    // The tiles, in journal order.
    std::vector<Phase6bVerifyTile> verifyTiles() const;
    void setVerifyAction(Phase6bVerifyAction action) { verifyAction_ = std::move(action); }
    // A press on the record's tile: when the tile is there and enabled, says
    // verifyRequested and starts the verify action (if one is set). False
    // when the press was refused.
    bool verifyJournalRecord(const std::string& recordId);

    // --- for the action path, verification and session evidence -------------

    // Admits one review, submission or verification at a time.
    void setActionInProgress(bool inProgress);
    void setPositionRead(std::optional<Phase6bPositionRead> read);
    // A record the action path has just written: replaces the loaded record
    // with its id (or comes first) and becomes the latest record.
    void installRecord(const predictions::TransactionLifecycleRecord& record);
    // The session's evidence, to change in place; say sessionChanged() after.
    Phase6bWorkspaceSession& mutableSession() { return session_; }
    void sessionChanged();
    void setSessionBlockReason(std::optional<std::string> reason);

    // The one transient message of the screen (nothing once it is gone).
    void showMessage(const std::string& text);

signals:
    void changed();
    // The search field was emptied by the state (not by typing).
    void modelSearchCleared();
    // The keyboard focus should leave whatever holds it.
    void focusDropRequested();
    // A Verify tile was pressed while enabled.
    void verifyRequested(const QString& recordId);

private:
    struct Loaded;
    std::int64_t& offsetField(Phase6bPagedList list);
    void install(Loaded loaded);
    void installFailure(const std::string& text);
    void refreshEnded();
    QCoro::Task<> startRefresh();
    QCoro::Task<> dropStalePendingEvidence(const std::vector<predictions::TransactionLifecycleRecord>& records,
                                           Phase6bHold& alive);
    Phase6bTestSessionCheckpoint checkpointOfState() const;

    Phase6bWorkspaceServices services_;
    Phase6bWorkspaceHost& host_;

    std::optional<predictions::Phase6bRuntimeDiagnostics> diagnostics_;
    std::optional<predictions::Phase6bChainConfiguration> configuration_;
    std::optional<predictions::Phase6bPage<predictions::Phase6bModel>> modelsPage_;
    std::optional<predictions::Phase6bPage<predictions::Phase6bPrediction>> predictionsPage_;
    std::optional<predictions::Phase6bPage<predictions::Phase6bMarket>> marketsPage_;
    std::optional<predictions::Phase6bPage<predictions::Phase6bPosition>> positionsPage_;
    std::optional<predictions::Phase6bReconciliationResult> reconciliation_;
    std::vector<predictions::TransactionLifecycleRecord> journalRecords_;
    std::optional<predictions::TransactionLifecycleRecord> latestRecord_;
    Phase6bWorkspaceSession session_;
    predictions::SerialChain checkpointWrites_;
    int checkpointWritesInFlight_ = 0;
    // Writes are numbered as they start; the block text goes only with the
    // success of a write numbered at least this (one that saved the state
    // from after what set it), never with an older write that ends later.
    std::uint64_t checkpointWritesStarted_ = 0;
    std::uint64_t blockLiftedFromWrite_ = 0;
    std::optional<std::string> sessionBlockReason_;
    bool actionInProgress_ = false;
    std::optional<Phase6bPositionRead> positionRead_;
    bool loading_ = true;
    std::optional<std::string> bannerMessage_;
    std::int64_t modelOffset_ = 0;
    std::int64_t predictionOffset_ = 0;
    std::int64_t marketOffset_ = 0;
    std::int64_t positionOffset_ = 0;
    std::optional<std::string> positionsOwner_;
    std::string modelStatusFilter_{kAllModels};
    std::string modelQuery_;
    std::string modelSearchText_;

    // Refreshes started so far (the last one's number is the one that may
    // install) and those not yet ended.
    std::uint64_t refreshesStarted_ = 0;
    int refreshesRunning_ = 0;
    Phase6bVerifyAction verifyAction_;
};

}  // namespace nuv::workspace
