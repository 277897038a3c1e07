/*
 * Adapts the workspace state to the host interface that journal verification expects, and packages
 * a run as the action a Verify tile starts. Each press builds its own adapter and verification, so
 * runs share only the workspace state and the services behind it. Busy flag, refresh and messages
 * pass straight through to that state.
 */
#include "workspace/workspace_verification.h"

#include "wallet/node_connection.h"

#include <memory>
#include <utility>

namespace nuv::workspace {

namespace {

class StateHost final : public Phase6bVerificationHost {
public:
    // The hold is taken on construction, which the action does before its first wait, and lasts as
    // long as this adapter.
    explicit StateHost(Phase6bWorkspaceScreenState& state) : state_(state), held_(state.hold()) {}

    std::function<bool()> hold() override {
        // The closure owns a copy of the hold, so asking it never reaches back into this object.
        return [held = held_] { return bool(held); };
    }
    bool actionInProgress() const override { return state_.actionInProgress(); }
    void setActionInProgress(bool inProgress) override { state_.setActionInProgress(inProgress); }
    // Returns a copy, so the caller's evidence stays intact if the session's entry changes during
    // a wait.
    std::optional<Phase6bPendingCallEvidence> pendingEvidence(std::string_view recordId) const override {
        const Phase6bPendingCallEvidence* evidence = state_.session().pendingCallEvidence.find(recordId);
        return evidence ? std::optional(*evidence) : std::nullopt;
    }
    // One write in flight is enough for true, even with no block reason set.
    bool sessionCheckpointUnsettled() const override {
        return state_.checkpointWritesInFlight() > 0 || state_.sessionBlockReason().has_value();
    }
    QCoro::Task<> refresh() override { return state_.refresh(); }
    void showMessage(const std::string& text) override { state_.showMessage(text); }

private:
    Phase6bWorkspaceScreenState& state_;
    Phase6bHold held_;
};

}  // namespace

Phase6bVerifyAction journalVerificationAction(Phase6bEvidenceRecorder recordEvidence,
                                              Phase6bRecordVerifierFactory postState) {
    return [recordEvidence = std::move(recordEvidence), postState = std::move(postState)](
               Phase6bWorkspaceScreenState& state, predictions::TransactionLifecycleRecord record) -> QCoro::Task<> {
        // Everything the run needs is copied before its first wait.
        auto host = std::make_shared<StateHost>(state);
        const Phase6bWorkspaceServices& shared = state.services();
        wallet::NuvWalletProvider& provider = shared.provider;
        // The two lambdas look the connection up at each call, so a reconnect during the run is
        // seen.
        Phase6bVerificationServices services{shared.store, shared.clock, shared.engine,
                                             [&provider] { return provider.provider(); },
                                             [&provider] { return provider.api(); }, recordEvidence, postState};
        // Works through a reference to the host, which this coroutine's frame keeps alive until
        // the awaited task ends.
        Phase6bJournalVerification verification(std::move(services), *host);
        auto running = verification.verify(std::move(record));
        co_await std::move(running);
    };
}

}  // namespace nuv::workspace
