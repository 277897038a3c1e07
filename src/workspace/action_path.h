#pragma once
// The one road of every live AI-predictions call the workspace signs. In a
// fixed order: an active account, no unresolved journal record (read afresh
// from the journal), the controlled session's gates, the action policy, the
// first authentication, a fresh runtime re-check and the fee estimate, the
// review dialog; then the transaction runner with the second authentication,
// a second re-check, the fresh chain preflight inside the signing step and
// the post-state verifier; then a refresh and the receipt. Every gate that
// stops the run stops it before anything is signed or journaled; what the
// runner journaled stays.
//
//   Phase6bActionPath path(services, host, prompts);     // per workspace screen
//   co_await path.stakeDialog(market, Side::yes);          // the market card's "Stake YES"
//   co_await path.claim(market.tokenId);                   // "Claim payout" / the Claims tab's "Claim"
//   co_await path.submitIntent(intent);                    // any other caller
//
// One review, submission or verification at a time: the host's action flag
// is set for the whole of submitIntent. After every wait the path asks the
// host's hold whether the screen is still shown, and touches neither host nor
// prompts once it is not; the runner's bookkeeping goes on without them. The
// entry points (stakeDialog, unstakeDialog, claim) never fail: whatever goes
// wrong ends in one message.

#include "platform/clock.h"
#include "platform/prompt_dismissal.h"
#include "platform/secure_store.h"
#include "predictions/call_factory.h"
#include "predictions/diagnostics.h"
#include "predictions/engine_state.h"
#include "predictions/lifecycle_policies.h"
#include "predictions/lifecycle_record.h"
#include "predictions/runner.h"
#include "predictions/signer.h"
#include "predictions/views.h"
#include "wallet/account_manager.h"
#include "wallet/node_connection.h"
#include "workspace/action_dialogs.h"
#include "workspace/live_submission.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv {
class Nuv;
}
namespace nuv::rpc {
class RpcClient;
}

namespace nuv::workspace {

using predictions::Json;

// What the path reads of, and tells, the workspace state that runs it.
class Phase6bActionHost {
public:
    virtual ~Phase6bActionHost() = default;
    // Says, after each wait, whether the workspace's screen is still shown;
    // while it says so the host and the prompts may be used.
    virtual std::function<bool()> hold() = 0;
    // The flag that admits one review, submission or verification.
    virtual bool actionInProgress() const = 0;
    virtual void setActionInProgress(bool inProgress) = 0;
    virtual std::optional<wallet::WalletAccount> activeAccount() const = 0;
    // What the last refresh loaded; none when it is not loaded.
    virtual std::optional<predictions::Phase6bRuntimeDiagnostics> diagnostics() const = 0;
    virtual std::optional<predictions::Phase6bChainConfiguration> configuration() const = 0;
    // The connection provider's JSON-RPC client and API root as they are now
    // (null when not connected); the path never connects by itself.
    virtual std::shared_ptr<rpc::RpcClient> client() const = 0;
    virtual std::shared_ptr<const Nuv> api() const = 0;
    // A record the runner has just journaled: it becomes the latest record
    // and replaces the loaded one of its id (or is added), newest first.
    virtual void installRecord(const predictions::TransactionLifecycleRecord& record) = 0;
    // The workspace refresh (catches its own failures).
    virtual QCoro::Task<> refresh() = 0;
    virtual void showMessage(const std::string& text) = 0;
    // Keeps the connection the submission follows its watch on from being
    // dropped by a refresh until the returned object goes; an empty one
    // where there is nothing to keep.
    virtual wallet::KeptConnection keepConnection() { return {}; }
    // What the loaded pages hold of a market, for the review: the signer's
    // position only from a positions page read for that signer.
    virtual Phase6bReviewedMarket reviewedMarket(const BigInt& /*tokenId*/, const std::string& /*signer*/) const {
        return {};
    }
    // The read of a stake's position runs (for the card to show its button
    // busy and what it reads); none once it ended.
    virtual void setPositionRead(std::optional<Phase6bPositionRead> /*read*/) {}
};

// What the path asks of the user through the screen.
class Phase6bActionPrompts {
public:
    virtual ~Phase6bActionPrompts() = default;
    // The wallet's authentication for a sensitive action with this reason;
    // true only when it succeeded. May fail (a key-store error): the path
    // takes that as a refusal and says so once. The path dismisses it when
    // the connection its run works on closes meanwhile: the prompt then
    // closes without an answer (false), and one asked once dismissed does
    // not open.
    virtual QCoro::Task<bool> authenticate(std::string reason,
                                           std::shared_ptr<platform::PromptDismissal> dismissal) = 0;
    // The amount dialog, modal; the accepted amount, none when cancelled.
    virtual QCoro::Task<std::optional<BigInt>> askAmount(Phase6bStakeAmountDialog dialog) = 0;
    // The review dialog, modal and not dismissed by tapping outside; true
    // when the user confirmed.
    virtual QCoro::Task<bool> review(Phase6bLiveCallConfirmationDialog dialog) = 0;
    // The settlement dialog (an administrative finalization or a proposal),
    // modal and not dismissed by tapping outside; none when cancelled.
    virtual QCoro::Task<std::optional<Phase6bSettlementChoice>> askSettlement(bool finalize) = 0;
    // The finalized receipt screen of the record, with a note of why it ended
    // where the record cannot say (the user cancelled before signing).
    virtual QCoro::Task<> openReceipt(predictions::TransactionLifecycleRecord record,
                                      std::optional<std::string> note) = 0;
};

// What the fresh preflight judges, all read at one finalized block.
struct Phase6bPreflightState {
    std::int64_t finalizedNumber = 0;
    Bytes finalizedHash;  // 32 bytes
    predictions::Phase6bChainConfiguration configuration;
    std::optional<predictions::Phase6bMarket> market;
    std::optional<predictions::Phase6bModel> model;
    std::optional<predictions::Phase6bPosition> position;
    std::optional<predictions::Phase6bPrediction> prediction;
};

// What a stake may spend: the signer's free balance and the existential
// deposit, at the preflight's block.
struct Phase6bSpendable {
    BigInt freeBalance;
    BigInt existentialDeposit;
};

// The engine's reads and signing on one connection, made afresh per action.
// The program's are the engine's own objects (engineActionChain); tests hand
// the path scripted ones.
class Phase6bActionChain {
public:
    using RuntimeCall = predictions::Phase6bCallIntent::RuntimeCall;
    virtual ~Phase6bActionChain() = default;

    // The runtime identity at the finalized head, judged by the gate.
    virtual QCoro::Task<predictions::Phase6bRuntimeDiagnostics> probe(std::optional<std::string> activeAddress) = 0;
    // The fee of the extrinsic that signing would make (priced with a dummy
    // signature: nothing is signed); none when the node gives no fee.
    virtual QCoro::Task<std::optional<BigInt>> estimateFee(RuntimeCall call, predictions::NuvSigningContext context,
                                                           std::string signerAddress,
                                                           predictions::NuvSigningAccount account) = 0;
    virtual QCoro::Task<predictions::SignedNuvExtrinsic> sign(RuntimeCall call,
                                                              predictions::NuvSigningContext context,
                                                              std::string signerAddress,
                                                              predictions::NuvSigningAccount account) = 0;
    // The latest finalized block, the configuration for the signer and the
    // objects the call needs, all at that block.
    virtual QCoro::Task<Phase6bPreflightState> preflightState(predictions::Phase6bCallIntent intent,
                                                              std::string signerAddress) = 0;
    virtual QCoro::Task<Phase6bSpendable> spendable(std::string signerAddress, Bytes at) = 0;
    // The signer's position on the market at the node's latest state, as a
    // positions page reads it; none when the signer holds none there.
    virtual QCoro::Task<std::optional<predictions::Phase6bPosition>> position(std::string signerAddress,
                                                                            BigInt tokenId) = 0;
};

using Phase6bActionChainFactory = std::function<std::shared_ptr<Phase6bActionChain>(
    std::shared_ptr<rpc::RpcClient> client, std::shared_ptr<const Nuv> api)>;

// The engine's objects over the connection: the runtime probe (labelled with
// the configured endpoint, this build's flags), the extrinsic signer, the
// finalized source and the chain repository.
Phase6bActionChainFactory engineActionChain(std::string endpoint);

// The controlled test session's part in the path. Every hook left empty
// passes: no session gate stops, no stage matches, the baseline is taken,
// nothing runs before the broadcast and nothing is recorded.
struct Phase6bSessionHooks {
    // The message of the first session gate that stops this intent for this
    // account (a finished session, pending evidence, a checkpoint write, a
    // blocked session, the signer, the stage); none when all pass.
    std::function<std::optional<std::string>(const predictions::Phase6bCallIntent&, const wallet::WalletAccount&)>
        gate;
    // A session stage is active and the intent is that stage's call.
    std::function<bool(const predictions::Phase6bCallIntent&)> intentMatchesStage;
    // The session market's baseline before a session stake; false stops the
    // run (the hook showed its own message).
    std::function<QCoro::Task<bool>(predictions::Phase6bCallIntent)> captureBaseline;
    // The persistence hook for the runner's beforeBroadcast, or an empty one
    // when no session stage is active.
    std::function<std::function<QCoro::Task<>(predictions::TransactionLifecycleRecord)>(
        const predictions::Phase6bCallIntent&, const BigInt& fee)>
        beforeBroadcast;
    // After the receipt's refresh: the stage's evidence of the final record.
    std::function<QCoro::Task<>(predictions::Phase6bCallIntent, predictions::TransactionLifecycleRecord, BigInt fee)>
        recordStage;
    // After an uncertain outcome and its refresh: the evidence of the
    // transaction intent's still unresolved record, if any.
    std::function<QCoro::Task<>(predictions::Phase6bCallIntent, predictions::TransactionIntent, BigInt fee)>
        recordUncertain;
};

// The post-state check the runner gets for one submitted call, over the
// connection's API root.
using Phase6bPostStateVerifierFactory = std::function<predictions::PostStateVerifier(
    std::shared_ptr<const Nuv> api, std::string callName, Json arguments)>;

// The shared objects the path works with; all outlive it.
struct Phase6bActionServices {
    platform::SecureStore& store;
    platform::Clock& clock;
    predictions::EngineState& engine;
    wallet::AccountManager& accounts;
    Phase6bActionChainFactory chain;
    Phase6bPostStateVerifierFactory verifier;
    Phase6bSessionHooks session{};
    std::chrono::milliseconds confirmationTimeout = predictions::Phase6bTransactionRunner::kConfirmationTimeout;
    // Where the live submission shows (the program's one, so that a workspace
    // opened again shows it too); the path's own when none.
    Phase6bLiveSubmission* live = nullptr;
    // How often the connection of a live submission is checked for answers
    // ("system_health", bounded like the provider's check), none: never.
    std::optional<std::chrono::milliseconds> connectionCheckEvery = kConnectionCheckEvery;
    // The bound of each step before the broadcast (the runtime re-check; the
    // fresh preflight with the signing): a node silent that long stops the
    // submission with nothing broadcast.
    std::chrono::milliseconds stepBound = kStepBound;

    static constexpr std::chrono::milliseconds kConnectionCheckEvery{5000};
    static constexpr std::chrono::milliseconds kStepBound{60000};
};

class Phase6bActionPath {
public:
    using Side = predictions::Phase6bCallFactory::Side;

    static constexpr std::string_view kAlreadyActive =
        "Another transaction review is already active. Finish or cancel it before starting a new action.";
    static constexpr std::string_view kSelectAccount = "Select an account before signing.";
    static constexpr std::string_view kResolvePending =
        "Resolve every pending or uncertain transaction before signing another action.";
    static constexpr std::string_view kNoSigningMaterial = "Signing material is unavailable for this account.";
    static constexpr std::string_view kNoSigningMaterialInRunner = "Signing material is unavailable.";
    static constexpr std::string_view kFeeFailedPrefix = "Fee estimation failed: ";
    static constexpr std::string_view kFeeRequired =
        "A live fee estimate is required before any controlled transaction. Nothing was submitted.";
    // After a failure once the record reached submitting (bytes may have
    // reached the node).
    static constexpr std::string_view kUncertainPrefix = "Submission outcome may be uncertain: ";
    static constexpr std::string_view kUncertainSuffix = "Do not resubmit until the transaction journal is reconciled.";
    // After a failure before the record reached submitting: certain, and
    // nothing left the device.
    static constexpr std::string_view kNotSubmittedPrefix = "Not submitted: ";
    static constexpr std::string_view kNothingBroadcast = "Nothing was broadcast.";
    // The second authentication cancelled: on the receipt and as the message.
    static constexpr std::string_view kSecondAuthenticationCancelled =
        "You cancelled the second authentication. Nothing was signed.";
    // The workspace was closed (or the wallet locked) when the second
    // authentication was due, or while it was asked.
    static constexpr std::string_view kScreenGoneBeforeSigning =
        "The workspace was closed before the second authentication. Nothing was signed.";
    // A journal write that failed once the transaction may have reached the node.
    static constexpr std::string_view kJournalNotSavedPrefix =
        "The transaction journal could not record what happened after the transaction was handed to the node: ";
    // A step before the broadcast that found no answer within its bound
    // (shown as "Not submitted: ... Nothing was broadcast." like every stop
    // before the broadcast).
    static constexpr std::string_view kStepTimedOut =
        "The node did not answer in time before the broadcast; the submission stopped.";
    static constexpr std::string_view kDuplicateSuffix = " Do not resubmit until the earlier intent is verified.";
    static constexpr std::string_view kCompatibilityChangedPrefix = "Runtime compatibility changed before signing: ";
    // Refresh data gone while a dialog was open (a refresh failed meanwhile).
    static constexpr std::string_view kNoDiagnostics =
        "The runtime diagnostics are no longer loaded; refresh the workspace before signing.";
    static constexpr std::string_view kNoConfiguration =
        "The chain configuration is no longer loaded; refresh the workspace before signing.";
    // The node connection gone or closed before the review: before the first
    // authentication, while a dialog or that authentication was open, or
    // before a stake's position read. Nothing was signed.
    static constexpr std::string_view kNoConnection =
        "The connection to the node was lost. Refresh the workspace to connect again. Nothing was signed.";
    // The connection of the run closed once the review was confirmed and
    // before the transaction was handed to the node: before or while the
    // second authentication was asked (its prompt then closes unanswered).
    // The live panel says the same ("... before the transaction was handed
    // to it. The submission stops.").
    static constexpr std::string_view kConnectionLostBeforeSigning =
        "The connection to the node was lost before the transaction was handed to it, so the submission stopped. "
        "Refresh the workspace to connect again. Nothing was signed.";
    // How to go on once the connection has ended (the provider never
    // reconnects by itself); every stop over a lost connection says it.
    static constexpr std::string_view kConnectAgain = "Refresh the workspace to connect again.";
    static constexpr std::string_view kNoStorageVersion =
        "The AI Predictions storage version is unavailable, so the call cannot be signed.";

    // The host and prompts must outlive the object; a running action uses
    // them only while the host's hold says the screen is shown.
    Phase6bActionPath(Phase6bActionServices services, Phase6bActionHost& host, Phase6bActionPrompts& prompts);
    ~Phase6bActionPath();

    // The live submission as this path reports it.
    const Phase6bLiveSubmission& live() const;

    // The guarded path. Refuses while another action runs; otherwise sets the
    // action flag for the whole run and clears it at the end (while the
    // screen is shown). What fails unexpectedly passes on once the flag is
    // cleared; the entry points below catch it.
    QCoro::Task<> submitIntent(predictions::Phase6bCallIntent intent);

    // "Stake YES" / "Stake NO": first, before any dialog or authentication,
    // the signer's position on the market: from the positions page in view,
    // or, when that page does not hold it, read from the node (single-flight
    // under the action flag, shown through the host's setPositionRead). A
    // side stake on the other side is refused there (otherSideRefusal), and
    // so is a stake whose position could not be read (positionUnreadText):
    // the fresh preflight would read the same storage, after both
    // authentications. Then the amount dialog from the configuration's
    // minimum stake and the probe's free balance, then the stake.
    QCoro::Task<> stakeDialog(predictions::Phase6bMarket market, Side side);
    // "Unstake": the amount dialog bounded by the position's amount.
    QCoro::Task<> unstakeDialog(predictions::Phase6bMarket market, predictions::Phase6bPosition position);
    // "Claim payout" and the Claims tab's "Claim".
    QCoro::Task<> claim(BigInt tokenId);
    // "Admin finalize outcome" (finalize true; shown only when the runtime
    // allows governance actions, which no verdict of this build does) or a
    // proposal: the settlement dialog, then the call with its evidence.
    QCoro::Task<> chooseSettlementOutcome(predictions::Phase6bMarket market, bool finalize);

    // "The NUV endpoint is not ready for signing (syncing=<bool>, peers=<n>)."
    static std::string notReadyText(bool syncing, std::int64_t peers);
    // "Authentication failed: <text>" ending with "Nothing was signed."
    static std::string authenticationFailedText(const std::exception& error);
    // "Stake YES refused: the signer already holds a position on the other
    // side (NO 2 NUVT on market #1). Nothing was signed."
    static std::string otherSideRefusal(Side side, const predictions::Phase6bPosition& held);
    // "Stake YES stopped: the wallet could not read this account's position
    // on market #1, so it cannot tell whether the chain would take the stake.
    // <cause> Try again once the node answers. Nothing was signed."
    static std::string positionUnreadText(Side side, const BigInt& tokenId, const std::string& cause);
    // A failure inside the runner: once the record reached submitting
    // ("handed to the node"), the uncertain wording, with no word of a safe
    // retry; else "Not submitted: <text> Nothing was broadcast." (the text
    // alone when it already ends saying nothing was signed or broadcast), a
    // request the node left unanswered said as "The node did not answer for
    // 20 seconds while the wallet read the finalized head before the
    // broadcast."; when the run's connection had ended, kConnectAgain
    // before "Nothing was broadcast.". The cause ends with a full stop
    // before the advice.
    static std::string runnerFailureText(const std::exception& error, bool handedToNode, bool connectionEnded);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

// The fresh-preflight call names, 15 entries; other calls pass unchecked.
bool isFreshPreflightCall(std::string_view callName);

}  // namespace nuv::workspace
