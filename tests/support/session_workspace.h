#pragma once
// The workspace as the program composes it for a restored controlled
// session, without widgets, over a real node: the workspace state on the
// given store, its action host and guarded path (the engine's chain, the real
// post-state verifier, the session's hooks), the Verify action with the
// session's recorder, and scripted prompts (both authentications pass, the
// amount is `typedAmount`, the review is confirmed). For the session e2e test
// and the session kill harness.
//
//   SessionWorkspace w({store, clock, engine, accounts, provider});
//   w.start();                                       // restore, then refresh
//   w.stake(0, Side::yes);                           // the market card's "Stake YES"
//   w.verify(recordId);                              // a Verify tile's press

#include "predictions/journal.h"
#include "rpc/json_rpc_client.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/node_connection.h"
#include "workspace/action_host.h"
#include "workspace/action_path.h"
#include "workspace/post_state.h"
#include "workspace/session_recording.h"
#include "workspace/workspace_state.h"
#include "workspace/workspace_verification.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::test {

struct SessionWorkspaceShared {
    platform::SecureStore& store;
    platform::Clock& clock;
    predictions::EngineState& engine;
    wallet::AccountManager& accounts;
    wallet::NuvWalletProvider& provider;
    // How long the runner follows a broadcast before it leaves the record
    // for Verify (the program's 180 s unless a test needs it sooner).
    std::chrono::milliseconds confirmationTimeout = predictions::Phase6bTransactionRunner::kConfirmationTimeout;
    std::optional<std::chrono::milliseconds> connectionCheckEvery =
        workspace::Phase6bActionServices::kConnectionCheckEvery;
};

// A connection provider for a node served with a throwaway CA; its clients'
// time-outs run on the given clock.
inline std::unique_ptr<wallet::NuvWalletProvider> nodeProvider(
    const std::string& endpoint, const QString& caFile, platform::Clock& clock = platform::SystemClock::instance()) {
    return std::make_unique<wallet::NuvWalletProvider>(endpoint, [caFile, &clock](const QUrl& url) {
        auto client = std::make_unique<rpc::JsonRpcClient>(url, clock, rpc::JsonRpcClientOptions{caFile});
        client->open();
        return std::unique_ptr<rpc::RpcClient>(std::move(client));
    });
}

class SessionWorkspace : public workspace::Phase6bWorkspaceHost, public workspace::Phase6bActionPrompts {
public:
    using Side = predictions::Phase6bCallFactory::Side;

    explicit SessionWorkspace(SessionWorkspaceShared shared) : shared_(shared) {
        const std::string endpoint = shared.provider.endpoint();
        state_ = std::make_unique<workspace::Phase6bWorkspaceScreenState>(
            workspace::Phase6bWorkspaceServices{shared.store, shared.clock, shared.engine, shared.provider,
                                                shared.accounts, workspace::engineChainReads(endpoint)},
            *this);
        recording_ = std::make_unique<workspace::Phase6bSessionRecording>(*state_);
        state_->setVerifyAction(workspace::journalVerificationAction(recording_->evidenceRecorder()));
        actionHost_ = std::make_unique<workspace::Phase6bWorkspaceActionHost>(*state_, *this, shared.provider);
        platform::Clock& clock = shared.clock;
        workspace::Phase6bActionServices services{
            shared.store,
            clock,
            shared.engine,
            shared.accounts,
            workspace::engineActionChain(endpoint),
            [&clock](std::shared_ptr<const Nuv> api, std::string callName, predictions::Json arguments) {
                return workspace::Phase6bPostStateVerifier(std::move(api), clock)
                    .forCall(std::move(callName), std::move(arguments));
            },
            recording_->hooks(),
            shared.confirmationTimeout};
        services.connectionCheckEvery = shared.connectionCheckEvery;
        path_ = std::make_unique<workspace::Phase6bActionPath>(std::move(services), *actionHost_, *this);
    }
    ~SessionWorkspace() override {
        shown = false;
        path_.reset();
        actionHost_.reset();
        recording_.reset();
        state_.reset();
    }

    workspace::Phase6bWorkspaceScreenState& state() { return *state_; }
    workspace::Phase6bActionPath& path() { return *path_; }

    // After the first frame: the checkpoint restore, then the first refresh.
    void start() { runTask(state_->start(), std::chrono::seconds(120)); }
    void refresh() { runTask(state_->refresh(), std::chrono::seconds(120)); }

    // The market card's stake button on the session market.
    void stake(std::int64_t tokenId, Side side) {
        predictions::Phase6bMarket market;
        market.tokenId = tokenId;
        runTask(path_->stakeDialog(market, side), std::chrono::seconds(300));
    }
    void claim(std::int64_t tokenId) { runTask(path_->claim(tokenId), std::chrono::seconds(300)); }
    // A press on the record's Verify tile, waited for until the action flag
    // is down again. False when the press was refused.
    bool verify(const std::string& recordId) {
        if (!state_->verifyJournalRecord(recordId)) return false;
        waitUntil([this] { return !state_->actionInProgress(); }, std::chrono::seconds(120));
        return true;
    }

    // The stored checkpoint's text as the store holds it now.
    std::optional<std::string> storedCheckpoint() {
        return runTask(shared_.store.read(std::string(workspace::kTestSessionCheckpointKey)),
                       std::chrono::seconds(30));
    }

    // --- host
    workspace::Phase6bHold hold() override {
        return workspace::Phase6bHold([this] { return shown; });
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }

    // --- prompts
    QCoro::Task<bool> authenticate(std::string reason,
                                   std::shared_ptr<platform::PromptDismissal> dismissal) override {
        if (dismissal->dismissed()) co_return false;  // nothing opens
        reasons.push_back(reason);
        if (onAuthenticate) onAuthenticate(reason);
        auto open = heldOpen(reason);
        co_await std::move(open);
        // Closed by the path: no answer.
        if (dismissal->dismissed()) {
            dismissed.push_back(reason);
            co_return false;
        }
        const bool ok = answers.empty() || answers.front();
        if (!answers.empty()) answers.pop_front();
        co_return ok;
    }
    // The dialog's own check of the typed amount; a refusal is kept (the
    // dialog would stay open with it) and counts as cancelled.
    QCoro::Task<std::optional<scale::BigInt>> askAmount(workspace::Phase6bStakeAmountDialog dialog) override {
        auto open = heldOpen("amount");
        co_await std::move(open);
        workspace::Phase6bStakeAmountDialogState state(std::move(dialog));
        state.setText(typedAmount);
        std::optional<scale::BigInt> amount = state.submit();
        if (state.error()) amountErrors.push_back(*state.error());
        co_return amount;
    }
    QCoro::Task<bool> review(workspace::Phase6bLiveCallConfirmationDialog dialog) override {
        auto open = heldOpen("review");
        co_await std::move(open);
        workspace::Phase6bLiveCallConfirmationDialogState state(std::move(dialog));
        state.setReviewed(true);
        reviews.push_back(state.dialog());
        co_return state.valid();
    }
    QCoro::Task<std::optional<workspace::Phase6bSettlementChoice>> askSettlement(bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<> openReceipt(predictions::TransactionLifecycleRecord record, std::optional<std::string> note) override {
        receipts.push_back(std::move(record));
        receiptNotes.push_back(std::move(note));
        co_return;
    }

    bool shown = true;
    std::string typedAmount = "1";
    // The authentications' answers in turn (true once they run out), and a
    // look at each request before it is answered.
    std::deque<bool> answers;
    std::function<void(const std::string& reason)> onAuthenticate;
    // Awaited while a prompt is open, before it answers: "amount", "review",
    // or the authentication's reason.
    std::function<QCoro::Task<>(std::string prompt)> whileOpen;
    // The authentications the path dismissed while they were open.
    std::vector<std::string> dismissed;
    std::vector<std::string> amountErrors;
    std::vector<std::optional<std::string>> receiptNotes;
    std::vector<std::string> messages;
    std::vector<std::string> reasons;
    std::vector<workspace::Phase6bLiveCallConfirmationDialog> reviews;
    std::vector<predictions::TransactionLifecycleRecord> receipts;

private:
    // The whileOpen hook for that prompt, when one is set.
    QCoro::Task<> heldOpen(std::string prompt) {
        if (!whileOpen) co_return;
        const auto hook = whileOpen;  // a copy runs: the hook may be replaced meanwhile
        auto open = hook(std::move(prompt));
        co_await std::move(open);
    }

    SessionWorkspaceShared shared_;
    std::unique_ptr<workspace::Phase6bWorkspaceScreenState> state_;
    std::unique_ptr<workspace::Phase6bSessionRecording> recording_;
    std::unique_ptr<workspace::Phase6bWorkspaceActionHost> actionHost_;
    std::unique_ptr<workspace::Phase6bActionPath> path_;
};

}  // namespace nuv::test
