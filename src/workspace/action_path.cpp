/*
 * Takes a chosen call from a button press through checks, fee estimate and review to a signed and
 * recorded transaction, ending at the first gate that refuses. The dialog entries build an intent
 * and pass it, as submitIntent does, to submitIntentGuarded, which holds the action flag around
 * submitIntentUnlocked; that runs the gates in order and ends in runSubmission, which drives the
 * transaction runner. One shared Run carries the account, intent, connection and fee through these
 * coroutines, so a host that reconnects meanwhile does not move them to another connection.
 * Messages after a wait depend on the screen's hold still answering true.
 */
#include "workspace/action_path.h"

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/ss58.h"
#include "predictions/action_policy.h"
#include "predictions/input_validation.h"
#include "predictions/intent.h"
#include "predictions/journal.h"
#include "predictions/probe.h"
#include "predictions/reconciliation.h"
#include "predictions/repository.h"
#include "platform/async_event.h"
#include "platform/bounded_wait.h"
#include "rpc/rpc_client.h"
#include "wallet/amounts.h"
#include "wallet/node_connection.h"
#include "workspace/connection_watch.h"
#include "workspace/post_state.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace nuv::workspace {

using namespace predictions;

namespace {

// A call whose name is not listed skips the chain check before signing altogether. A name added
// here also needs a branch in preflightState if its check uses a model, prediction, market or
// position: register_model has none and gets only the configuration and the block. The count
// belongs to the type, so it changes with the list; one too high would leave an empty name that
// matches an empty call name.
constexpr std::array<std::string_view, 15> kFreshPreflightCalls{
    "register_model",
    "approve_model",
    "suspend_model",
    "reject_model",
    "set_model_submitter",
    "submit_prediction",
    "tokenize_prediction",
    "validate_prediction",
    "close_prediction",
    "propose_prediction_outcome",
    "finalize_prediction_outcome_after_dispute_window",
    "admin_finalize_prediction_outcome",
    "stake_on_prediction_outcome_side",
    "unstake_from_prediction_outcome_side",
    "claim_prediction_market_payout",
};

// These two are compared with callName() to choose extra work: the balance check for a stake, the
// post-state check for a claim, and the position read for both.
constexpr std::string_view kStakeCall = "stake_on_prediction_outcome_side";
constexpr std::string_view kClaimCall = "claim_prediction_market_payout";

// The system account query is keyed by the raw account id, not by the SS58 text, so the address is
// decoded first.
Bytes accountIdOf(std::string_view address) {
    const crypto::Ss58Address decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// The chain as the path uses it, over one client and one api that it shares ownership of.
// Arguments come by value because these methods are coroutines: a reference to a caller's
// temporary would dangle after the first wait.
class EngineActionChain : public Phase6bActionChain {
public:
    EngineActionChain(std::shared_ptr<rpc::RpcClient> client, std::shared_ptr<const Nuv> api, std::string endpoint)
        : client_(std::move(client)), api_(std::move(api)), endpoint_(std::move(endpoint)) {}

    QCoro::Task<Phase6bRuntimeDiagnostics> probe(std::optional<std::string> activeAddress) override {
        const Phase6bRuntimeProbe probe(client_, api_, endpoint_);
        auto refresh = probe.refresh(std::move(activeAddress));
        co_return co_await std::move(refresh);
    }

    QCoro::Task<std::optional<BigInt>> estimateFee(RuntimeCall call, NuvSigningContext context,
                                                   std::string signerAddress, NuvSigningAccount account) override {
        const NuvExtrinsicSigner signer(client_, api_);
        auto prepare =
            signer.prepareFeeEstimate(std::move(call), std::move(context), std::move(signerAddress), std::move(account));
        // Two waits: the extrinsic is prepared first, then the node is asked for its price. An
        // empty answer is passed on as it is and stops the run later, at the check that a fee is
        // present.
        FeeEstimateExtrinsic priced = co_await std::move(prepare);
        auto query = signer.estimateFee(std::move(priced));
        co_return co_await std::move(query);
    }

    QCoro::Task<SignedNuvExtrinsic> sign(RuntimeCall call, NuvSigningContext context, std::string signerAddress,
                                         NuvSigningAccount account) override {
        // The signer is a local of this coroutine, so the task is awaited here and not returned:
        // the frame keeps the signer alive until the signing has ended.
        const NuvExtrinsicSigner signer(client_, api_);
        auto signing = signer.sign(std::move(call), std::move(context), std::move(signerAddress), std::move(account));
        co_return co_await std::move(signing);
    }

    QCoro::Task<Phase6bPreflightState> preflightState(Phase6bCallIntent intent, std::string signerAddress) override {
        // The source and the repository are built on references, so the frame keeps its own shared
        // pointers to what they refer to for as long as the reads last.
        const std::shared_ptr<rpc::RpcClient> client = client_;
        const std::shared_ptr<const Nuv> api = api_;
        const RpcPhase6bFinalizedSource source(*client, *api);
        auto latest = source.latestFinalized();
        const FinalizedBlockReference finalized = co_await std::move(latest);

        Phase6bPreflightState state;
        state.finalizedNumber = finalized.number;
        state.finalizedHash = blockHashBytes(finalized.hash);
        // Every read below names this one finalized block, so configuration, market and position
        // describe the same moment. The hash also goes back in the state, which lets the stake
        // check read the balance at that block too.
        const chain::BlockHashArg at = state.finalizedHash;
        const Phase6bChainRepository repository(*api);
        auto configuration = repository.loadConfiguration(signerAddress, at);
        state.configuration = co_await std::move(configuration);

        const std::string& name = intent.callName();
        const auto id = [&](std::string_view key) { return predictions::detail::argumentBigInt(intent, key); };
        if (name == "approve_model" || name == "suspend_model" || name == "reject_model" ||
            name == "set_model_submitter" || name == "submit_prediction") {
            // An argument that is absent or no number leaves the model empty instead of failing
            // here; whether the call may go on without it is for ensureAllowed to decide. The
            // other branches do the same.
            if (const auto modelId = id("model_id")) {
                auto model = repository.loadModel(*modelId, at);
                state.model = co_await std::move(model);
            }
        } else if (name == "tokenize_prediction" || name == "validate_prediction" || name == "close_prediction") {
            if (const auto predictionId = id("prediction_id")) {
                auto prediction = repository.loadPrediction(*predictionId, at);
                state.prediction = co_await std::move(prediction);
            }
            // These two reads cannot overlap: the intent names only the prediction, and the
            // model's id is known once that prediction has been read. A prediction that was not
            // found leaves the model empty as well.
            if (name == "tokenize_prediction" && state.prediction) {
                auto model = repository.loadModel(state.prediction->modelId, at);
                state.model = co_await std::move(model);
            }
        } else if (name == "propose_prediction_outcome" || name == "finalize_prediction_outcome_after_dispute_window" ||
                   name == "admin_finalize_prediction_outcome" || name == kStakeCall ||
                   name == "unstake_from_prediction_outcome_side" || name == kClaimCall) {
            if (const auto tokenId = id("token_id")) {
                auto market = repository.loadMarket(*tokenId, at);
                // A stake needs the position too: the chain refuses one on
                // the side opposite to the signer's.
                if (name == kStakeCall || name == "unstake_from_prediction_outcome_side" || name == kClaimCall) {
                    // The position read is created before the market read is awaited. A QCoro task
                    // starts at once, so the two requests can be under way together.
                    auto position = repository.loadPosition(signerAddress, at, *tokenId);
                    state.market = co_await std::move(market);
                    state.position = co_await std::move(position);
                } else {
                    state.market = co_await std::move(market);
                }
            }
        }
        co_return state;
    }

    QCoro::Task<std::optional<Phase6bPosition>> position(std::string signerAddress, BigInt tokenId) override {
        // stakeSideAdmitted calls this on a temporary chain object that is gone when the call
        // expression ends. QCoro runs the body up to its first wait at once, so this copy is made
        // in time and the api outlives the object while the read is awaited.
        const std::shared_ptr<const Nuv> api = api_;
        const Phase6bChainRepository repository(*api);
        // No block is named, unlike in preflightState. This answer serves to refuse a stake before
        // any dialog; the check before signing reads the position again at a finalized block.
        auto reading = repository.loadPosition(std::move(signerAddress), std::nullopt, std::move(tokenId));
        co_return co_await std::move(reading);
    }

    QCoro::Task<Phase6bSpendable> spendable(std::string signerAddress, Bytes at) override {
        const std::shared_ptr<const Nuv> api = api_;
        Bytes accountId = accountIdOf(signerAddress);
        auto read = api->queries.system.account(std::move(accountId), std::move(at));
        const auto info = co_await std::move(read);
        co_return Phase6bSpendable{info.data.free, api->constants.balances.existentialDeposit};
    }

private:
    std::shared_ptr<rpc::RpcClient> client_;
    std::shared_ptr<const Nuv> api_;
    std::string endpoint_;
};

}  // namespace

Phase6bActionChainFactory engineActionChain(std::string endpoint) {
    // The factory is called once for a submission and once more for a position read, so the
    // endpoint is copied into each chain and not moved out of the closure.
    return [endpoint = std::move(endpoint)](std::shared_ptr<rpc::RpcClient> client,
                                            std::shared_ptr<const Nuv> api) -> std::shared_ptr<Phase6bActionChain> {
        return std::make_shared<EngineActionChain>(std::move(client), std::move(api), endpoint);
    };
}

bool isFreshPreflightCall(std::string_view callName) {
    return std::find(kFreshPreflightCalls.begin(), kFreshPreflightCalls.end(), callName) != kFreshPreflightCalls.end();
}

// What the path's coroutines share. They hold it by shared pointer, so the services stay usable
// after the path object is gone. The host and the prompts are plain pointers that nothing here
// keeps alive, which is why the code asks the hold before it speaks to the screen.
struct Phase6bActionPath::Core {
    Phase6bActionServices services;
    Phase6bActionHost* host;
    Phase6bActionPrompts* prompts;
    std::unique_ptr<Phase6bLiveSubmission> ownLive = std::make_unique<Phase6bLiveSubmission>();

    // A live submission given with the services wins over the path's own, so that a submission
    // started here can be followed from outside this path, also by a later screen.
    Phase6bLiveSubmission& live() { return services.live ? *services.live : *ownLive; }
};

namespace {

using Core = Phase6bActionPath::Core;

// No client, or one whose connection has closed (it does not open again).
bool connectionGone(const std::shared_ptr<rpc::RpcClient>& client) { return !client || !client->isConnected(); }

// One run of the path: what it keeps from start to end.
struct Run {
    std::shared_ptr<Core> core;
    std::function<bool()> alive;
    // A copy taken at the start: switching the active account during the run does not change who
    // pays, signs or is checked.
    wallet::WalletAccount account;
    Phase6bCallIntent intent;
    // Null until the policy gate has passed, then fixed for the run together with the api and the
    // chain. connectionLost() looks at this client, not at the one the host holds by then.
    std::shared_ptr<rpc::RpcClient> client;
    std::shared_ptr<const Nuv> api;
    std::shared_ptr<Phase6bActionChain> chain;
    // Empty until the estimate succeeds. The run stops without one before the review, so the code
    // from the review on may dereference it.
    std::optional<BigInt> fee;
    // Why the second authentication could not be asked, for its one message.
    std::optional<std::string> authenticationFailure;
    // The user refused the second authentication.
    bool secondAuthenticationCancelled = false;
    // The screen was gone when the second authentication was due.
    bool screenGoneAtSecondAuthentication = false;

    // An empty function counts as a screen that is gone.
    bool shown() const { return alive && alive(); }
    // The connection the run works on has closed (it does not open again).
    bool connectionLost() const { return connectionGone(client); }
    void show(std::string_view text) const {
        if (shown()) core->host->showMessage(std::string(text));
    }
    NuvSigningAccount signingAccount() const {
        return NuvSigningAccount{wallet::AccountSigner(core->services.accounts, core->services.store), account,
                                 std::nullopt};
    }
};

// Runs the step, but waits for it no longer than the bound: then kStepTimedOut
// (the step goes on unobserved; nothing it yields is used).
template <typename T>
QCoro::Task<T> bounded(QCoro::Task<T> step, platform::Clock& clock, std::chrono::milliseconds bound) {
    // The wait ends at the bound but the step itself is not cancelled. For the signing step this
    // means that an extrinsic finished too late is dropped here and never reaches the runner.
    std::optional<T> value = co_await platform::waitAtMost(std::move(step), clock, bound);
    if (!value) throw StateError(std::string(Phase6bActionPath::kStepTimedOut));
    co_return std::move(*value);
}

// The run stopped because its connection closed before the transaction was
// handed to the node; the text is the whole sentence, shown as it is.
class ConnectionLostError : public Error {
public:
    using Error::Error;
};

// Dismisses the prompt asked while this lives as soon as the connection
// closes (at once when it is closed already): nothing can be signed or
// estimated on it any more, so no answer is waited for.
class DismissOnClose {
public:
    DismissOnClose(const std::shared_ptr<rpc::RpcClient>& client, std::shared_ptr<platform::PromptDismissal> dismissal) {
        // A closed client does not open again, so it has no further disconnect to report. Waiting
        // for the signal alone would leave the prompt open on a dead connection.
        if (connectionGone(client)) {
            dismissal->dismiss();
            return;
        }
        // The slot owns a share of the dismissal, so the signal finds a valid object even if the
        // prompt has already let go of its own.
        closed_ = QObject::connect(client.get(), &rpc::RpcClient::stateChanged,
                                   [dismissal](rpc::RpcClient::ConnectionState state) {
                                       if (state == rpc::RpcClient::ConnectionState::disconnected) dismissal->dismiss();
                                   });
    }
    // After the early return above, closed_ was never connected; Qt does nothing when asked to
    // disconnect such a handle.
    ~DismissOnClose() { QObject::disconnect(closed_); }
    // A copy would share the same connection, and the first of the two destroyed would end the
    // watch for the other.
    DismissOnClose(const DismissOnClose&) = delete;
    DismissOnClose& operator=(const DismissOnClose&) = delete;

private:
    QMetaObject::Connection closed_;
};

// The probe's diagnostics and the chain configuration, or the sentence saying
// which is gone.
std::optional<std::string_view> missingProbeData(const Phase6bActionHost& host) {
    // The order settles the message when both are missing: the diagnostics are named first.
    if (!host.diagnostics()) return Phase6bActionPath::kNoDiagnostics;
    if (!host.configuration()) return Phase6bActionPath::kNoConfiguration;
    return std::nullopt;
}

// The refresh's data a signing needs, or the sentence saying which is gone.
std::optional<std::string_view> missingRefreshData(const Phase6bActionHost& host) {
    // Adds the connection to the probe's data. The stake entry asks for the probe's data alone,
    // since its dialog needs the minimum stake and the balance before it needs a connection.
    if (const auto missing = missingProbeData(host)) return missing;
    const std::shared_ptr<rpc::RpcClient> client = host.client();
    if (connectionGone(client) || !host.api()) return Phase6bActionPath::kNoConnection;
    return std::nullopt;
}

QCoro::Task<bool> hasSigningMaterial(wallet::AccountManager& accounts, std::string accountId) {
    // The phrase is loaded just to learn whether there is one, and only the yes or no leaves this
    // frame. The manager comes by reference and must outlive the task.
    auto load = accounts.loadMnemonicForAccount(std::move(accountId));
    std::optional<crypto::SecretString> phrase = co_await std::move(load);
    co_return phrase.has_value();  // the phrase is wiped as it goes
}

// Probes the node anew instead of trusting the last refresh, and builds the signing context from
// that same probe, so the versions and hashes signed against are the ones just checked. It runs
// for the fee estimate and again as the runner's prepareSigningContext step. A refusal is thrown,
// never returned.
QCoro::Task<NuvSigningContext> runtimeRecheck(std::shared_ptr<Run> run) {
    std::optional<std::string> address = run->account.address;
    // While the screen is shown the probe reads the account active now, or none when none is
    // active. Once it is gone the host is not asked, and the run's own account is used.
    if (run->shown()) {
        const std::optional<wallet::WalletAccount> active = run->core->host->activeAccount();
        address = active ? std::optional<std::string>(active->address) : std::nullopt;
    }
    auto probe = run->chain->probe(std::move(address));
    const Phase6bRuntimeDiagnostics d = co_await std::move(probe);
    // Both signs are needed: a node without peers may say it is not syncing while its chain stands
    // still.
    if (d.syncing || d.peerCount < 1) throw StateError(Phase6bActionPath::notReadyText(d.syncing, d.peerCount));

    const RuntimeCompatibilityResult& c = d.compatibility;
    // Starts as a refusal, so an audience that no case names is refused. A testing operator is
    // refused whatever the verdict says.
    bool permitted = false;
    switch (run->intent.audience()) {
        case Phase6bActionAudience::participant: permitted = c.participantSigningEnabled; break;
        case Phase6bActionAudience::testingOperator: permitted = false; break;
        case Phase6bActionAudience::governance: permitted = c.governanceActionsEnabled; break;
    }
    if (!permitted) throw StateError(std::string(Phase6bActionPath::kCompatibilityChangedPrefix) + c.explanation());
    if (!d.aiStorageVersion) throw StateError(std::string(Phase6bActionPath::kNoStorageVersion));
    // The genesis hash comes from the compatibility verdict where it holds one, else from the
    // probe itself.
    co_return NuvSigningContext{c.acceptedGenesisHash.value_or(d.genesisHash), d.specVersion, d.transactionVersion,
                                d.metadataSha256, d.runtimeWasmSha256, *d.aiStorageVersion};
}

// Lets the signing step go on by returning and stops it by throwing. It is the last look at the
// chain before the signature: the call's own rules first, then, for a stake, whether the balance
// carries it.
QCoro::Task<> freshActionPreflight(std::shared_ptr<Run> run) {
    // A reference into the Run, valid across the waits because this frame owns a share of it.
    const Phase6bCallIntent& intent = run->intent;
    if (!isFreshPreflightCall(intent.callName())) co_return;
    const std::string& address = run->account.address;
    auto read = run->chain->preflightState(intent, address);
    const Phase6bPreflightState state = co_await std::move(read);
    Phase6bActionPreflight::ensureAllowed(state.configuration, state.finalizedNumber, intent, state.market,
                                          state.model, state.position, state.prediction, address);
    if (intent.callName() != kStakeCall) co_return;

    const std::string blocked = "Fresh chain preflight blocked " + intent.callPath() + ": ";
    // The main path has already refused a missing fee, but the check below dereferences it, so
    // this function does not rely on its caller.
    if (!run->fee) throw StateError(blocked + "a fee estimate is required before staking.");
    const std::optional<BigInt> amount = predictions::detail::argumentBigInt(intent, "amount");
    if (!amount) throw StateError(blocked + "the stake amount is invalid.");
    // Read at the block the preflight state came from, so amount, fee, deposit and minimum stake
    // are weighed against one moment of the chain.
    auto balances = run->chain->spendable(address, state.finalizedHash);
    const Phase6bSpendable spendable = co_await std::move(balances);
    Phase6bAmount::validateStake(*amount, *run->fee, spendable.existentialDeposit, spendable.freeBalance,
                                 state.configuration.minStake);
}

// The order matters: the local key check costs no request, and the chain check comes directly
// before the signature, which keeps the time in which the chain can change between them short. The
// runner's step bound covers all three together.
QCoro::Task<SignedNuvExtrinsic> signingStep(std::shared_ptr<Run> run, NuvSigningContext context) {
    // Asked a second time because the review may have stayed open for long, and the account's
    // phrase can have been removed since the first check.
    auto material = hasSigningMaterial(run->core->services.accounts, run->account.id);
    if (!co_await std::move(material)) throw StateError(std::string(Phase6bActionPath::kNoSigningMaterialInRunner));
    auto preflight = freshActionPreflight(run);
    co_await std::move(preflight);
    auto signing = run->chain->sign(run->intent.call(), std::move(context), run->account.address, run->signingAccount());
    co_return co_await std::move(signing);
}

// Answers true when the user confirmed. False has three causes, told apart by what is left on the
// Run: the screen was gone, the prompt failed, or the user refused. A closed connection is none of
// these and is thrown. noteOf and runSubmission turn these marks into the message.
QCoro::Task<bool> secondAuthentication(std::shared_ptr<Run> run) {
    if (!run->shown()) {
        run->screenGoneAtSecondAuthentication = true;
        co_return false;
    }
    const auto lost = [] { return ConnectionLostError(std::string(Phase6bActionPath::kConnectionLostBeforeSigning)); };
    if (run->connectionLost()) throw lost();
    std::string reason = "Authenticate to sign live " + run->intent.callPath();
    auto dismissal = std::make_shared<platform::PromptDismissal>();
    const DismissOnClose dismissOnClose(run->client, dismissal);
    bool ok = false;
    std::optional<std::string> failure;
    // The error is kept, not passed on, because the two checks below must come first: a prompt
    // that throws when its screen or connection goes away would otherwise be told as a failed
    // authentication.
    try {
        auto asked = run->core->prompts->authenticate(std::move(reason), dismissal);
        ok = co_await std::move(asked);
    } catch (const std::exception& e) {
        failure = Phase6bActionPath::authenticationFailedText(e);
        ok = false;
    }
    // A prompt closed with its screen (the wallet locked) was not refused.
    if (!run->shown()) {
        run->screenGoneAtSecondAuthentication = true;
        co_return false;
    }
    // Nor was one the closing connection took away: the run stops there, as
    // any stop before signing does (the record ends failed).
    if (run->connectionLost()) throw lost();
    run->authenticationFailure = std::move(failure);
    // A failure and a refusal exclude each other. With ok false and a failure text, only
    // authenticationFailure is set; with ok false and no text, only this flag is.
    run->secondAuthenticationCancelled = !ok && !run->authenticationFailure;
    co_return ok;
}

bool requiresPostStateVerification(const Run& run) {
    const Phase6bCallIntent& intent = run.intent;
    // Calls of any other audience than participants are verified, and so are claims. A
    // participant's other call is verified only when the session has a matching hook that accepts
    // it: a plain stake without a session gives false.
    if (intent.audience() != Phase6bActionAudience::participant) return true;
    if (intent.callName() == kClaimCall) return true;
    const auto& matches = run.core->services.session.intentMatchesStage;
    return matches && matches(intent);
}

// Binds the run to the steps the runner calls. Each closure shares ownership of the Run, so the
// steps stay valid however long the runner keeps them.
Phase6bSubmission submissionOf(const std::shared_ptr<Run>& run, const TransactionIntent& transactionIntent) {
    Phase6bSubmission steps(transactionIntent);
    steps.requiresPostStateVerification = requiresPostStateVerification(*run);
    steps.authenticate = [run]() { return secondAuthentication(run); };
    steps.prepareSigningContext = [run]() {
        Phase6bActionServices& services = run->core->services;
        run->core->live().setStep(Phase6bLiveSubmission::Step::runtimeRecheck);
        // This step and the signing are bounded separately, so together they can take up to twice
        // stepBound. The live step is set before the wait starts, so that it names what is being
        // waited for.
        return bounded(runtimeRecheck(run), services.clock, services.stepBound);
    };
    steps.sign = [run](NuvSigningContext context) {
        Phase6bActionServices& services = run->core->services;
        run->core->live().setStep(Phase6bLiveSubmission::Step::signing);
        return bounded(signingStep(run, std::move(context)), services.clock, services.stepBound);
    };
    // The hook is called now and returns the function that the runner calls later, so it sees the
    // intent and the fee as they were reviewed.
    if (const auto& hook = run->core->services.session.beforeBroadcast) steps.beforeBroadcast = hook(run->intent, *run->fee);
    // Shown or not: the live submission is the program's, and the runner
    // sets its deadline right after this write of the submitting record.
    steps.onRecordChanged = [run](const TransactionLifecycleRecord& record) {
        Phase6bActionServices& services = run->core->services;
        Phase6bLiveSubmission& live = run->core->live();
        live.setRecord(record);
        // The deadline counts from the submitting record, so time spent on the prompt and the
        // checks does not use it up. It is the same span the runner was given, which keeps the
        // shown limit and the real one together but for the moment between the two.
        if (record.state() == TransactionLifecycleState::submitting) {
            live.setDeadline(services.clock.now() + services.confirmationTimeout);
        }
        if (run->shown()) run->core->host->installRecord(record);
    };
    steps.verifyPostState =
        run->core->services.verifier(run->api, run->intent.callName(), run->intent.publicArguments());
    return steps;
}

// Why a final record ended where it cannot say so itself, for its receipt
// and its message.
std::optional<std::string> noteOf(const Run& run, const TransactionLifecycleRecord& record) {
    // Only a failed record gets a note. A prompt that failed by itself is left out: runSubmission
    // shows that text directly, and the receipt opens without a note.
    if (record.state() != TransactionLifecycleState::failed) return std::nullopt;
    if (run.screenGoneAtSecondAuthentication) return std::string(Phase6bActionPath::kScreenGoneBeforeSigning);
    if (run.secondAuthenticationCancelled) return std::string(Phase6bActionPath::kSecondAuthenticationCancelled);
    return std::nullopt;
}

// Steps 13 to 15 of a confirmed review: the runner, then refresh, session
// evidence and receipt; or the failure's one message. Either is told once:
// here while the screen is shown, else by the next screen the user sees.
QCoro::Task<> runSubmission(std::shared_ptr<Run> run) {
    Core& core = *run->core;
    Phase6bActionServices& services = core.services;
    Phase6bTransactionRunner runner(run->client, run->api, Phase6bTransactionJournal(services.store, services.engine),
                                    services.engine, services.clock, services.confirmationTimeout);
    // Built before the try block because the session's recordUncertain hook needs it after a
    // failure too.
    const TransactionIntent transactionIntent("AiPredictions", run->intent.callName(), run->intent.publicArguments(),
                                              run->account.address);
    const std::string callPath = run->intent.callPath();

    // Visible from its first moment until its outcome is told.
    Phase6bLiveSubmission& live = core.live();
    live.begin(callPath);
    // Ends the live submission on every way out, early returns and exceptions included. It is
    // declared before the watch, so the watch, which refers to the same object, is destroyed
    // first.
    struct EndOnExit {
        Phase6bLiveSubmission& live;
        ~EndOnExit() { live.end(); }
    } endOnExit{live};
    Phase6bConnectionWatch watch(run->client, services.clock, live, services.connectionCheckEvery);

    // C++ allows no co_await inside a catch handler, and the refresh after a failure has to be
    // awaited. The handlers therefore only leave their text here.
    std::optional<std::string> failure;
    try {
        // The runner is new for this submission, so its duplicate guard has to be filled from what
        // is stored before submit is called; what an earlier runner knew is not in it.
        auto hydrate = runner.hydrateDuplicateGuard();
        co_await std::move(hydrate);
        Phase6bSubmission steps = submissionOf(run, transactionIntent);
        // No refresh may drop the connection the runner follows its watch on.
        wallet::KeptConnection kept = core.host->keepConnection();
        auto submit = runner.submit(std::move(steps));
        const TransactionLifecycleRecord record = co_await std::move(submit);
        // The connection is held only for the submission. It is let go before the refresh below,
        // so that the refresh no longer runs under the hold.
        kept.release();
        // Stopped before the outcome is stored, so the watch no longer works on the live
        // submission once it has ended.
        watch.stop();
        const std::optional<std::string> note = noteOf(*run, record);
        // Stores the outcome and returns the claim to tell it. Each early return below leaves the
        // claim untold, which is what passes the outcome on to the next screen.
        Phase6bOutcomeClaim claim = live.finish(Phase6bSubmissionOutcome{callPath, record, note}, run->shown());
        if (!run->shown()) co_return;
        auto refresh = core.host->refresh();
        co_await std::move(refresh);
        if (!run->shown()) co_return;
        if (services.session.recordStage) {
            auto recording = services.session.recordStage(run->intent, record, *run->fee);
            co_await std::move(recording);
            if (!run->shown()) co_return;
        }
        if (run->authenticationFailure) {
            run->show(*run->authenticationFailure);
        } else if (note) {
            run->show(*note);
        }
        // Marked as told before the receipt is awaited: the receipt may stay open for long, and a
        // screen closed over it must not cause the outcome to be told again.
        claim.told();
        auto receipt = core.prompts->openReceipt(record, note);
        co_await std::move(receipt);
        co_return;
    } catch (const DuplicateSubmissionException& e) {
        failure = std::string(e.what()) + std::string(Phase6bActionPath::kDuplicateSuffix);
    } catch (const std::exception& e) {
        // What counts is whether bytes may have reached the node, which the live submission knows.
        // That decides between an uncertain outcome and a plain statement that nothing was
        // broadcast.
        failure = Phase6bActionPath::runnerFailureText(e, live.handedToNode(), run->connectionLost());
    }
    // Ended without a receipt: its message says how.
    watch.stop();
    // There is no record to show, so the outcome carries the failure text in its place.
    Phase6bOutcomeClaim claim = live.finish(Phase6bSubmissionOutcome{callPath, std::nullopt, failure}, run->shown());
    if (!run->shown()) co_return;
    // Unlike after a record, the message comes before the refresh, so a slow refresh does not
    // delay it and a failing one does not swallow it.
    run->show(*failure);
    claim.told();
    auto refresh = core.host->refresh();
    co_await std::move(refresh);
    if (!run->shown()) co_return;
    if (services.session.recordUncertain) {
        auto recording = services.session.recordUncertain(run->intent, transactionIntent, *run->fee);
        co_await std::move(recording);
    }
}

// Runs the gates from cheap to costly, each ending the run with its message or, where the user
// said no, silently. After each wait the screen is checked before anything else, since the answer
// is of no use without it.
QCoro::Task<> submitIntentUnlocked(std::shared_ptr<Core> core, std::function<bool()> alive,
                                   Phase6bCallIntent intent) {
    Phase6bActionHost& host = *core->host;
    Phase6bActionServices& services = core->services;

    // 1. The account every later step acts for.
    const std::optional<wallet::WalletAccount> account = host.activeAccount();
    if (!account) {
        host.showMessage(std::string(Phase6bActionPath::kSelectAccount));
        co_return;
    }
    auto run = std::make_shared<Run>(Run{core, alive, *account, std::move(intent), nullptr, nullptr, nullptr,
                                         std::nullopt, std::nullopt});

    // 2. The journal as stored now, not as the last refresh saw it.
    std::vector<TransactionLifecycleRecord> records;
    std::optional<std::string> journalFailure;
    try {
        Phase6bTransactionJournal journal(services.store, services.engine);
        auto load = journal.load();
        records = co_await std::move(load);
    } catch (const std::exception& e) {
        journalFailure = errorText(e);
    }
    if (!run->shown()) co_return;
    if (journalFailure) {
        run->show(*journalFailure);
        co_return;
    }
    // One open record blocks every new call, not only the same one: a stake that is still
    // unresolved also stops a claim.
    if (std::any_of(records.begin(), records.end(), [](const auto& r) { return r.protectsAgainstDuplicate(); })) {
        run->show(Phase6bActionPath::kResolvePending);
        co_return;
    }

    // 3, 4. The controlled session's gates.
    if (services.session.gate) {
        if (const std::optional<std::string> stop = services.session.gate(run->intent, run->account)) {
            run->show(*stop);
            co_return;
        }
    }

    // 5. The action policy on the last refresh's verdict; 6. the connection.
    if (const auto missing = missingRefreshData(host)) {
        run->show(*missing);
        co_return;
    }
    // The dereference relies on the check just above, and no wait lies between them in which a
    // refresh could take the diagnostics away.
    const Phase6bActionAssessment assessment = Phase6bActionPolicy::assess(run->intent, host.diagnostics()->compatibility);
    if (!assessment.allowed) {
        std::string text;
        // One reason per line with no empty line in front: "a" and "b" give "a", a line break,
        // then "b".
        for (const std::string& reason : assessment.reasons) text += (text.empty() ? "" : "\n") + reason;
        run->show(text);
        co_return;
    }
    // Taken once, after the check that they are present. The later steps use these copies, even if
    // the host has another connection by then.
    run->client = host.client();
    run->api = host.api();
    run->chain = services.chain(run->client, run->api);

    // 7. The first authentication, dismissed when the connection closes
    // while it is asked (one closed before stopped the run above).
    std::optional<std::string> authenticationFailure;
    bool authenticated = false;
    try {
        auto dismissal = std::make_shared<platform::PromptDismissal>();
        const DismissOnClose dismissOnClose(run->client, dismissal);
        auto asked = core->prompts->authenticate(
            "Authenticate to estimate the live " + run->intent.callPath() + " fee", dismissal);
        authenticated = co_await std::move(asked);
    } catch (const std::exception& e) {
        authenticationFailure = Phase6bActionPath::authenticationFailedText(e);
    }
    if (!run->shown()) co_return;
    // Comes before the failure and the refusal, because a prompt dismissed by the closing
    // connection may end as either, and the connection is the real cause.
    if (run->connectionLost()) {
        run->show(Phase6bActionPath::kNoConnection);
        co_return;
    }
    if (authenticationFailure) {
        run->show(*authenticationFailure);
        co_return;
    }
    // The user refused the prompt and knows it, so no message follows.
    if (!authenticated) co_return;

    // 8. Signing material on this device.
    auto material = hasSigningMaterial(services.accounts, run->account.id);
    const bool hasMaterial = co_await std::move(material);
    if (!run->shown()) co_return;
    if (!hasMaterial) {
        run->show(Phase6bActionPath::kNoSigningMaterial);
        co_return;
    }

    // 9. The fee, of an extrinsic that is never broadcast.
    std::optional<std::string> feeFailure;
    // The recheck sits inside the same try, so a node that is not ready and a runtime no longer
    // accepted are told with the fee prefix too.
    try {
        auto recheck = runtimeRecheck(run);
        NuvSigningContext context = co_await std::move(recheck);
        auto estimate = run->chain->estimateFee(run->intent.call(), std::move(context), run->account.address,
                                                run->signingAccount());
        run->fee = co_await std::move(estimate);
    } catch (const std::exception& e) {
        feeFailure = std::string(Phase6bActionPath::kFeeFailedPrefix) + errorText(e);
    }
    if (!run->shown()) co_return;
    if (feeFailure) {
        run->show(*feeFailure);
        co_return;
    }
    // 10.
    if (!run->fee) {
        run->show(Phase6bActionPath::kFeeRequired);
        co_return;
    }

    // 11. The review.
    Phase6bLiveCallConfirmationDialog dialog{run->intent, run->account.address, run->account.name, run->fee};
    // Calls without a token id, such as the model actions, are reviewed without a market.
    if (const auto tokenId = predictions::detail::argumentBigInt(run->intent, "token_id")) {
        dialog.subject = host.reviewedMarket(*tokenId, run->account.address);
    }
    auto review = core->prompts->review(std::move(dialog));
    const bool confirmed = co_await std::move(review);
    if (!run->shown() || !confirmed) co_return;
    // The connection closed while the review was open: no second
    // authentication is asked for a submission that cannot go on.
    if (run->connectionLost()) {
        run->show(Phase6bActionPath::kConnectionLostBeforeSigning);
        co_return;
    }
    // A refresh that failed while the review was open leaves nothing to sign against.
    if (const auto missing = missingRefreshData(host)) {
        run->show(*missing);
        co_return;
    }

    // 12. The session market's baseline.
    if (services.session.captureBaseline) {
        auto capture = services.session.captureBaseline(run->intent);
        const bool captured = co_await std::move(capture);
        if (!captured || !run->shown()) co_return;
    }

    // 13 to 15.
    auto submission = runSubmission(run);
    co_await std::move(submission);
}

// Puts one action at a time on the screen. The hold is taken first, because the state may be
// touched at the end only while it answers true.
QCoro::Task<> submitIntentGuarded(std::shared_ptr<Core> core, Phase6bCallIntent intent) {
    Phase6bActionHost& host = *core->host;
    const std::function<bool()> alive = host.hold();
    // No wait lies between this test and setting the flag, so a second press handled by the same
    // event loop cannot slip in between.
    if (host.actionInProgress()) {
        host.showMessage(std::string(Phase6bActionPath::kAlreadyActive));
        co_return;
    }
    host.setActionInProgress(true);
    std::exception_ptr failure;
    try {
        auto unlocked = submitIntentUnlocked(core, alive, std::move(intent));
        co_await std::move(unlocked);
    } catch (...) {
        // Whatever was thrown is kept until the flag is cleared, then passed on. Without this a
        // failed action would leave the screen refusing every later one as already active.
        failure = std::current_exception();
    }
    if (alive()) host.setActionInProgress(false);
    if (failure) std::rethrow_exception(failure);
}

// The dialog's result with the refresh data still loaded, or none (the
// message shown).
std::optional<std::shared_ptr<const Nuv>> apiAfterDialog(Phase6bActionHost& host) {
    // The api is read again after the dialog, since a reconnect may have replaced it while the
    // dialog was open. A result that is present holds a non-null pointer, because the check covers
    // the api as well.
    if (const auto missing = missingRefreshData(host)) {
        host.showMessage(std::string(*missing));
        return std::nullopt;
    }
    return host.api();
}

using IntentBuilder = std::function<Phase6bCallIntent(const Phase6bCallFactory&, const BigInt& amount)>;

// Shared by stake and unstake, which differ only in the dialog and in build. The call is built
// after the amount is known, from the api held at that time. A cancelled dialog ends the action
// silently.
QCoro::Task<> amountAction(std::shared_ptr<Core> core, std::function<bool()> alive, Phase6bStakeAmountDialog dialog,
                           IntentBuilder build) {
    auto ask = core->prompts->askAmount(std::move(dialog));
    const std::optional<BigInt> amount = co_await std::move(ask);
    if (!amount || !alive()) co_return;
    const auto api = apiAfterDialog(*core->host);
    if (!api) co_return;
    const Phase6bCallIntent intent = build(Phase6bCallFactory(**api), *amount);
    auto submit = submitIntentGuarded(core, intent);
    co_await std::move(submit);
}

// An entry point's edge: nothing escapes a button handler unseen.
QCoro::Task<> atEdge(std::shared_ptr<Core> core, std::function<bool()> alive, QCoro::Task<> action) {
    std::optional<std::string> failure;
    try {
        // The action has already run up to its first wait when it arrives here. An exception from
        // that part is kept in the task and comes out at this await, so it is caught as well.
        co_await std::move(action);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure && alive()) core->host->showMessage(*failure);
}

}  // namespace

Phase6bActionPath::Phase6bActionPath(Phase6bActionServices services, Phase6bActionHost& host,
                                     Phase6bActionPrompts& prompts)
    : core_(std::make_shared<Core>(Core{std::move(services), &host, &prompts})) {
    // These two are called without a test later on, so a missing one is refused here and not in
    // the middle of a run. The session hooks are optional and are tested where they are used.
    if (!core_->services.chain || !core_->services.verifier) {
        throw ArgumentError("services", "The action path needs its chain factory and post-state verifier.");
    }
}

// Coroutines under way hold their own share of the core, so destroying the path does not end them.
Phase6bActionPath::~Phase6bActionPath() = default;

const Phase6bLiveSubmission& Phase6bActionPath::live() const { return core_->live(); }

QCoro::Task<> Phase6bActionPath::submitIntent(Phase6bCallIntent intent) {
    // Does not pass through atEdge as the dialog entries do, so an exception reaches whoever
    // awaits the task.
    return submitIntentGuarded(core_, std::move(intent));
}

namespace {

// "Yes" / "No", as the views name the sides.
std::string sideName(Phase6bActionPath::Side side) { return std::string(types::jsonName(side)); }

// The signer's position on the market, for a stake before any dialog: from
// the page in view when it holds it, else read from the node while the card
// shows the read. False when the stake stops here (its message shown).
QCoro::Task<bool> stakeSideAdmitted(std::shared_ptr<Core> core, std::function<bool()> alive, BigInt tokenId,
                                    Phase6bActionPath::Side side) {
    Phase6bActionHost& host = *core->host;
    const std::optional<wallet::WalletAccount> account = host.activeAccount();
    if (!account) co_return true;  // the path's first gate says so
    const Phase6bReviewedMarket inView = host.reviewedMarket(tokenId, account->address);
    std::optional<Phase6bPosition> position = inView.position;
    // Not loaded means unknown, not none, so the node is asked. A loaded page without a position
    // is an answer and saves the request.
    if (!inView.positionLoaded) {
        if (host.actionInProgress()) {
            host.showMessage(std::string(Phase6bActionPath::kAlreadyActive));
            co_return false;
        }
        const std::shared_ptr<rpc::RpcClient> client = host.client();
        const std::shared_ptr<const Nuv> api = host.api();
        if (connectionGone(client) || !api) {
            host.showMessage(std::string(Phase6bActionPath::kNoConnection));
            co_return false;
        }
        // The flag covers the read as well, so no other action starts while the node is asked.
        host.setActionInProgress(true);
        host.setPositionRead(Phase6bPositionRead{tokenId, sideName(side)});
        std::optional<std::string> failure;
        try {
            auto reading = core->services.chain(client, api)->position(account->address, tokenId);
            position = co_await std::move(reading);
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
        if (!alive()) co_return false;
        host.setPositionRead(std::nullopt);
        // Cleared before the stake goes on: submitIntentGuarded sets the flag itself and would
        // refuse this very stake as already active if it were still set.
        host.setActionInProgress(false);
        if (failure) {
            host.showMessage(Phase6bActionPath::positionUnreadText(side, tokenId, *failure));
            co_return false;
        }
    }
    // The refusal dereferences the position, so holdsOtherSide must answer false for an account
    // that has none. Someone who holds Yes is stopped when staking No, and passes when adding to
    // Yes.
    if (Phase6bLifecyclePolicy::holdsOtherSide(position, sideName(side))) {
        host.showMessage(Phase6bActionPath::otherSideRefusal(side, *position));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> stakeAction(std::shared_ptr<Core> core, std::function<bool()> alive, BigInt tokenId,
                          Phase6bActionPath::Side side) {
    auto admitting = stakeSideAdmitted(core, alive, tokenId, side);
    if (!co_await std::move(admitting) || !alive()) co_return;
    Phase6bActionHost& host = *core->host;
    // Checked again: a refresh may have ended while the position was read.
    if (const auto missing = missingProbeData(host)) {
        host.showMessage(std::string(*missing));
        co_return;
    }
    const auto configuration = host.configuration();
    const auto diagnostics = host.diagnostics();
    // The probe's balance is the active account's when it read that account:
    // what it cannot cover is refused before the first authentication.
    const std::optional<wallet::WalletAccount> account = host.activeAccount();
    const std::optional<std::string> address =
        account ? std::optional<std::string>(account->address) : std::nullopt;
    const wallet::KnownAmount balance = diagnostics->freeBalanceOf(address);
    Phase6bStakeAmountDialog dialog{configuration->minStake, balance, "Stake NUVT", std::nullopt};
    const std::shared_ptr<const Nuv> api = host.api();
    // The deposit comes from the api's constants, so both are needed. Without them the dialog
    // opens with no free balance to check against, and the balance check before signing is the one
    // that decides.
    if (balance && api) {
        dialog.freeBalance = Phase6bKnownFreeBalance{*balance, api->constants.balances.existentialDeposit};
    }
    IntentBuilder build = [tokenId, side](const Phase6bCallFactory& factory, const BigInt& amount) {
        return factory.stake(tokenId, side, amount);
    };
    auto action = amountAction(core, alive, std::move(dialog), std::move(build));
    co_await std::move(action);
}

}  // namespace

QCoro::Task<> Phase6bActionPath::stakeDialog(Phase6bMarket market, Side side) {
    // A share of the core is taken into the frame because the path object may be destroyed while a
    // dialog is open; nothing after this line uses the object itself.
    const std::shared_ptr<Core> core = core_;
    const std::function<bool()> alive = core->host->hold();
    if (const auto missing = missingProbeData(*core->host)) {
        core->host->showMessage(std::string(*missing));
        co_return;
    }
    auto action = stakeAction(core, alive, market.tokenId, side);
    auto guarded = atEdge(core, alive, std::move(action));
    co_await std::move(guarded);
}

QCoro::Task<> Phase6bActionPath::unstakeDialog(Phase6bMarket market, Phase6bPosition position) {
    const std::shared_ptr<Core> core = core_;
    const std::function<bool()> alive = core->host->hold();
    // The limits come from the position, not from the chain's minimum or the free balance: one
    // smallest unit stands where a stake passes minStake, and the amount held stands where it
    // passes the balance. The last field, empty for a stake, repeats the amount held.
    Phase6bStakeAmountDialog dialog{BigInt(1), position.amount, "Unstake " + position.side, position.amount};
    // The comparison is exact: "Yes" gives yes, and every other text, "YES" included, gives no.
    // The position therefore has to carry the spelling sideName() yields.
    const Side side = position.side == "Yes" ? Side::yes : Side::no;
    IntentBuilder build = [tokenId = market.tokenId, side](const Phase6bCallFactory& factory, const BigInt& amount) {
        return factory.unstake(tokenId, side, amount);
    };
    auto action = amountAction(core, alive, std::move(dialog), std::move(build));
    auto guarded = atEdge(core, alive, std::move(action));
    co_await std::move(guarded);
}

namespace {

// A claim asks for nothing, so it needs the api only to build the call. Account, policy and
// connection are checked by the gates that follow.
QCoro::Task<> claimAction(std::shared_ptr<Core> core, BigInt tokenId) {
    const std::shared_ptr<const Nuv> api = core->host->api();
    if (!api) {
        core->host->showMessage(std::string(Phase6bActionPath::kNoConnection));
        co_return;
    }
    const Phase6bCallIntent intent = Phase6bCallFactory(*api).claim(tokenId);
    auto submit = submitIntentGuarded(core, intent);
    co_await std::move(submit);
}

}  // namespace

QCoro::Task<> Phase6bActionPath::claim(BigInt tokenId) {
    const std::shared_ptr<Core> core = core_;
    const std::function<bool()> alive = core->host->hold();
    auto action = claimAction(core, std::move(tokenId));
    auto guarded = atEdge(core, alive, std::move(action));
    co_await std::move(guarded);
}

namespace {

QCoro::Task<> settlementAction(std::shared_ptr<Core> core, std::function<bool()> alive, BigInt tokenId,
                               bool finalize) {
    auto ask = core->prompts->askSettlement(finalize);
    const std::optional<Phase6bSettlementChoice> choice = co_await std::move(ask);
    if (!choice || !alive()) co_return;
    const auto api = apiAfterDialog(*core->host);
    if (!api) co_return;
    // The evidence is copied as entered, neither hashed nor limited in length at this point.
    const Bytes evidence(choice->evidence.begin(), choice->evidence.end());
    const Phase6bCallFactory factory(**api);
    // The same choice becomes an administrator's finalization when finalize is true and a proposal
    // otherwise.
    const Phase6bCallIntent intent = finalize ? factory.adminFinalizeOutcome(tokenId, choice->outcome, evidence)
                                              : factory.proposeOutcome(tokenId, choice->outcome, evidence);
    auto submit = submitIntentGuarded(core, intent);
    co_await std::move(submit);
}

}  // namespace

QCoro::Task<> Phase6bActionPath::chooseSettlementOutcome(Phase6bMarket market, bool finalize) {
    const std::shared_ptr<Core> core = core_;
    const std::function<bool()> alive = core->host->hold();
    auto action = settlementAction(core, alive, market.tokenId, finalize);
    auto guarded = atEdge(core, alive, std::move(action));
    co_await std::move(guarded);
}

std::string Phase6bActionPath::notReadyText(bool syncing, std::int64_t peers) {
    // With syncing true and no peers the text ends in "(syncing=true, peers=0)."
    return std::string("The NUV endpoint is not ready for signing (syncing=") + (syncing ? "true" : "false") +
           ", peers=" + std::to_string(peers) + ").";
}

std::string Phase6bActionPath::authenticationFailedText(const std::exception& error) {
    return "Authentication failed: " + errorText(error) + " Nothing was signed.";
}

namespace {

// A cause as the first sentence of a longer message: ended with a full stop
// where it ends without one, so that the advice after it reads apart.
std::string asSentence(std::string text) {
    // "timed out" becomes "timed out.", while "Really?" and an empty text stay as they are.
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text;
}

// "Stake YES" / "Stake NO", as the card's button says.
std::string stakeButton(Phase6bActionPath::Side side) { return "Stake " + sideText(sideName(side)); }

}  // namespace

std::string Phase6bActionPath::otherSideRefusal(Side side, const Phase6bPosition& held) {
    std::string reason(Phase6bActionPreflight::kOtherSideHeld);
    // This takes away one character without looking at it, so the constant must end in a full
    // stop; any other ending would lose its last letter.
    reason.pop_back();  // the full stop goes after what is held
    return stakeButton(side) + " refused: " + reason + " (" + sideText(held.side) + " " +
           wallet::formatNuv(held.amount) + " NUVT on market #" + held.tokenId.str() + "). Nothing was signed.";
}

std::string Phase6bActionPath::positionUnreadText(Side side, const BigInt& tokenId, const std::string& cause) {
    return stakeButton(side) + " stopped: the wallet could not read this account's position on market #" +
           tokenId.str() + ", so it cannot tell whether the chain would take the stake. " + asSentence(cause) +
           " Try again once the node answers. Nothing was signed.";
}

namespace {

// A failure's cause once bytes may have reached the node: a journal write
// that failed is said without the store's own advice (that nothing changed
// and a retry is safe), which holds for the store, not for the transaction.
std::string causeAfterHandOver(const std::exception& error) {
    // The cast gives null for every other kind of error, which then keeps its own text.
    const auto* write = dynamic_cast<const platform::SecureStoreWriteError*>(&error);
    if (!write) return errorText(error);
    switch (write->cause()) {
    case platform::SecureStoreWriteError::Cause::diskFull:
        return std::string(Phase6bActionPath::kJournalNotSavedPrefix) +
               "the disk is full. Free some space, then verify the transaction from the Diagnostics tab.";
    case platform::SecureStoreWriteError::Cause::changedOutside:
        return std::string(Phase6bActionPath::kJournalNotSavedPrefix) +
               "the wallet's store file was changed by another program. Close every other Nuv Wallet window, "
               "start the wallet again, then verify the transaction from the Diagnostics tab.";
    case platform::SecureStoreWriteError::Cause::other: break;
    }
    return errorText(error);
}

}  // namespace

std::string Phase6bActionPath::runnerFailureText(const std::exception& error, bool handedToNode,
                                                 bool connectionEnded) {
    // Tested first and regardless of the connection: once bytes may have reached the node, no
    // message may say that nothing was broadcast.
    if (handedToNode) {
        return std::string(kUncertainPrefix) + asSentence(causeAfterHandOver(error)) + "\n" +
               std::string(kUncertainSuffix);
    }
    // A request the node left unanswered: which one, for how long, and that
    // it was before anything left the device.
    const auto* silent = dynamic_cast<const rpc::RpcTimeoutError*>(&error);
    const std::string text = silent ? silent->silence() + " before the broadcast." : errorText(error);
    // Such a text already ends with its verdict, so it is returned unchanged; going on would add
    // the prefix and say the verdict twice.
    if (text.ends_with("Nothing was signed.") || text.ends_with(kNothingBroadcast)) return text;
    // Nothing connects again by itself: the user is told how to.
    const std::string advice =
        connectionEnded && text.find(kConnectAgain) == std::string::npos ? std::string(kConnectAgain) + " " : "";
    return std::string(kNotSubmittedPrefix) + asSentence(text) + " " + advice + std::string(kNothingBroadcast);
}

}  // namespace nuv::workspace
