/*
 * Carries one transaction from intent to a settled lifecycle record. submit runs authentication,
 * signing context and signing in turn, journals the submitting record, and then opens the watch
 * subscription. Statuses enter a queue that a single pump drains, and whichever comes first, a
 * status handler or the deadline, completes the shared Flow. The submitting record must be durable
 * before the broadcast: a failure before it ends as failed, and a failure after it ends as
 * unknown, because the extrinsic may already be on its way.
 */
#include "predictions/runner.h"

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/async_event.h"
#include "platform/crypto/hex.h"
#include "predictions/compatibility.h"
#include "predictions/runner_core.h"
#include "predictions/serial_chain.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <utility>

namespace nuv::predictions {

namespace {

using S = TransactionLifecycleState;
using Record = TransactionLifecycleRecord;
using rpc::Json;

// The admission list below applies to this pallet alone; intents for other pallets pass the check.
constexpr std::string_view kPallet = "AiPredictions";
constexpr std::string_view kAdmittedCalls[] = {"stake_on_prediction_outcome_side",
                                               "unstake_from_prediction_outcome_side",
                                               "claim_prediction_market_payout"};

// One submission: the state its main flow and its status handlers share.
struct Flow {
    Flow(std::shared_ptr<Phase6bTransactionRunner::Core> c, Phase6bSubmission s)
        : core(std::move(c)), steps(std::move(s)) {}

    // Shared, so the journal and guard stay alive for a running flow even after the runner is
    // destroyed.
    std::shared_ptr<Phase6bTransactionRunner::Core> core;
    Phase6bSubmission steps;
    // Empty until submit stores the preparing record; record() dereferences it without a test, so
    // it must not be called earlier.
    std::optional<Record> current;
    SignedNuvExtrinsic extrinsic;
    // Empty until signing is done. withUnknown uses that to decide whether there is a hash to
    // record.
    std::string txHash;
    platform::WallTime submittedAt{};
    // Set after the submitting record is journalled, so time spent on authentication and signing
    // does not count against it.
    platform::WallTime deadline{};

    // The outcome: set once, with the final record or an error.
    bool completed = false;
    // Once completed is true, exactly one of outcome and outcomeError holds a value.
    std::optional<Record> outcome;
    std::exception_ptr outcomeError;
    // Fired when the outcome completes (and by the deadline's alarm).
    std::shared_ptr<platform::AsyncEvent> wake;

    std::shared_ptr<rpc::Subscription> subscription;
    // Makes handlers leave at their next check. It can be true while the outcome is still open,
    // which is why handlers test both flags.
    bool stop = false;
    // Remembers a confirmed inclusion independently of the record's state, for an invalid status
    // that arrives later.
    bool sawInBlock = false;

    // The status chain: statuses handled one at a time, in arrival order.
    std::deque<Json> statuses;
    // True while a pump is draining the queue, so a new status is just appended and no second pump
    // starts.
    bool pumping = false;
    std::shared_ptr<platform::AsyncEvent> pumpIdle;

    // submitting -> submitted, written once however many ask for it.
    SingleFlight submittedWrite;

    platform::Clock& clock() const { return *core->clock; }
    const Record& record() const { return *current; }
};

// The first outcome wins and later calls do nothing. The fields are filled before the event fires,
// so that a waiter resumed by it finds the outcome in place.
void complete(Flow& f, const Record& record) {
    if (f.completed) return;
    f.completed = true;
    f.outcome = record;
    if (f.wake) f.wake->fire();
}

void completeWithError(Flow& f, std::exception_ptr error) {
    if (f.completed) return;
    f.completed = true;
    f.outcomeError = std::move(error);
    if (f.wake) f.wake->fire();
}

// Does nothing until the subscription exists. Several exit paths call it for the same flow, so
// cancel can run more than once.
void cancelWatch(Flow& f) {
    if (f.subscription) f.subscription->cancel();
}

// Cancels the watch on every way out of submit, the coroutine's destruction
// included.
struct CancelOnExit {
    std::shared_ptr<Flow> flow;
    ~CancelOnExit() {
        if (flow) cancelWatch(*flow);
    }
};

// The one path by which journalled states are written. The journal comes first: if that write
// throws, the current record and the guard keep the previous state, and callers rely on this to
// tell how far they got.
QCoro::Task<> update(std::shared_ptr<Flow> f, Record record) {
    co_await f->core->journal.upsert(record);
    f->current = record;
    f->core->guard.update(record);
    if (f->steps.onRecordChanged) {
        // The record is durable already; a listener's failure is its own.
        try {
            f->steps.onRecordChanged(record);
        } catch (...) {
        }
    }
}

// The journal write of an attempt that ended before anything was broadcast.
QCoro::Task<> fail(std::shared_ptr<Flow> f) {
    // The transition starts from whatever state was last stored, so one helper serves the
    // authentication, context and signing failures.
    Record failed = f->record().transitionTo(S::failed);
    co_await update(f, std::move(failed));
}

// Called by both submit and the status handler, because a status may arrive before submit has
// recorded the submission. SingleFlight joins overlapping calls, and the state test inside turns
// later ones into no-ops.
QCoro::Task<> ensureSubmitted(std::shared_ptr<Flow> f) {
    // The write is handed to a member of the flow itself, so a strong capture could make the flow
    // own itself.
    std::weak_ptr<Flow> weak = f;
    std::function<QCoro::Task<>()> write = [weak]() -> QCoro::Task<> {
        auto flow = weak.lock();
        if (!flow || flow->record().state() != S::submitting) co_return;
        Record::Changes changes;
        changes.txHash = flow->txHash;
        changes.submittedAt = flow->submittedAt;
        Record submitted = flow->record().transitionTo(S::submitted, std::move(changes));
        co_await update(flow, std::move(submitted));
    };
    co_await f->submittedWrite.run(std::move(write));
}

// Used when the chain's verdict is not known. The hash and time go with the record so that the
// extrinsic can be looked up later.
Record withUnknown(const Flow& f) {
    Record::Changes changes;
    if (!f.txHash.empty()) {
        changes.txHash = f.txHash;
        changes.submittedAt = f.submittedAt;
    }
    return f.record().transitionTo(S::unknownNeedsVerification, std::move(changes));
}

// Ends the submission with the record written.
QCoro::Task<> finish(std::shared_ptr<Flow> f, Record record) {
    // Written before the outcome is completed, so submit does not return a settled record that the
    // journal lacks.
    co_await update(f, std::move(record));
    f->stop = true;
    complete(*f, f->record());
    cancelWatch(*f);
}

// A plain "ready" gives the kind "ready" with a null value, and {"inBlock": "0xab"} gives
// "inblock" with "0xab". Other shapes give an empty kind, which matches no branch in handle.
std::pair<std::string, Json> kindOf(const Json& status) {
    std::string kind;
    Json value;
    if (status.is_string()) {
        kind = status.get<std::string>();
    } else if (status.is_object() && status.size() == 1) {
        kind = status.begin().key();
        value = status.begin().value();
    }
    // Kinds are compared in lower case in handle. The unsigned char parameter is needed because
    // tolower is undefined for negative char values.
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return {kind, value};
}

// A value that is not a string is passed on as its JSON text, so the evidence lookup still
// receives something to judge.
std::string hashText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : rpc::dumpRpcJsonLenient(value);
}

QCoro::Task<> handleFinalized(std::shared_ptr<Flow> f, ExtrinsicEvidence evidence) {
    Record::Changes changes;
    // A finalized status can arrive with no inBlock before it. The record is then still submitted,
    // and the finalized block doubles as the inclusion block; otherwise the block recorded earlier
    // stays.
    if (f->record().state() == S::submitted) changes.inclusionBlock = evidence.block;
    changes.finalityBlock = evidence.block;
    changes.relevantEvents = evidence.relevantEvents;
    changes.dispatchResult = evidence.dispatchResult;
    Record finalized = f->record().transitionTo(S::finalized, std::move(changes));
    // Finality is journalled before the post-state check, which may run until the deadline.
    co_await update(f, std::move(finalized));
    // submit may have reached its deadline during the write, so the flags are tested again before
    // another transition.
    if (f->stop || f->completed) co_return;

    const DispatchResultStatus status = evidence.dispatchResult.status();
    // Finality alone does not mean success: a failed dispatch ends as failed, and any other result
    // short of success ends as unknown.
    if (status != DispatchResultStatus::success) {
        Record settled = f->record().transitionTo(status == DispatchResultStatus::failure ? S::failed
                                                                                          : S::unknownNeedsVerification);
        co_await finish(f, std::move(settled));
        co_return;
    }
    std::weak_ptr<Flow> weak = f;
    // Wraps the caller's verifier so that it runs against the flow's own deadline. A missing
    // verifier raises a StateError for the policy to deal with.
    PostStateVerifier bounded = [weak](const Record& record) -> QCoro::Task<PostStateVerification> {
        auto flow = weak.lock();
        if (!flow || !flow->steps.verifyPostState) throw StateError("No post-state verifier was given.");
        QCoro::Task<PostStateVerification> check = flow->steps.verifyPostState(record);
        co_return co_await detail::withinDeadline(std::move(check), flow->clock(), flow->deadline);
    };
    Record resolved =
        co_await TransactionFinalizationPolicy::resolveSuccessfulDispatch(f->record(), bounded, f->clock());
    if (f->stop || f->completed) co_return;
    co_await finish(f, std::move(resolved));
}

// Processes one status. After each await it checks the flags again, since the flow may have been
// stopped in the meantime.
QCoro::Task<> handle(std::shared_ptr<Flow> f, Json status) {
    if (f->stop || f->completed) co_return;
    const auto [kind, value] = kindOf(status);
    // These two report no inclusion and need no record change here; submit writes the submitted
    // state itself.
    if (kind == "ready" || kind == "broadcast") co_return;
    // The inclusion branches start from the submitted state, so that write must be done before
    // they run. A kind not recognised below also gets this far and then leaves the watch open.
    co_await ensureSubmitted(f);
    if (f->stop || f->completed) co_return;

    if (kind == "inblock" || kind == "finalized") {
        std::optional<Bytes> encoded = f->extrinsic.bytes;
        std::optional<platform::WallTime> deadline = f->deadline;
        std::string blockHash = hashText(value);
        ExtrinsicEvidence evidence =
            co_await detail::evidenceAt(f->core, std::move(blockHash), f->txHash, std::move(encoded), deadline);
        if (f->stop || f->completed) co_return;
        // The node named a block but the extrinsic was not found there. Neither success nor
        // failure can be claimed, so the record ends as unknown.
        if (!evidence.found) {
            Record unknown = withUnknown(*f);
            co_await finish(f, std::move(unknown));
            co_return;
        }
        if (kind == "inblock") {
            f->sawInBlock = true;
            // A repeated inBlock, for instance after a reorganisation, leaves the first inclusion
            // record unchanged.
            if (f->record().state() != S::submitted) co_return;
            Record::Changes changes;
            changes.inclusionBlock = evidence.block;
            changes.relevantEvents = evidence.relevantEvents;
            Record inBlock = f->record().transitionTo(S::inBlock, std::move(changes));
            co_await update(f, std::move(inBlock));
            co_return;
        }
        co_await handleFinalized(f, std::move(evidence));
        co_return;
    }
    if (kind == "invalid") {
        // After an inclusion the extrinsic may still sit in a block that gets
        // finalized: only chain recovery can tell.
        const bool included = f->sawInBlock || f->record().state() == S::inBlock;
        Record settled = included ? withUnknown(*f) : f->record().transitionTo(S::failed);
        co_await finish(f, std::move(settled));
        co_return;
    }
    // None of these rules out a later inclusion, so the result is unknown and not failed. A
    // retraction ends the watch too; it does not wait for the extrinsic to be included again.
    if (kind == "dropped" || kind == "usurped" || kind == "retracted" || kind == "finalitytimeout") {
        Record unknown = withUnknown(*f);
        co_await finish(f, std::move(unknown));
    }
}

// Settles the flow after a handler threw. Setting stop first turns the statuses still queued into
// no-ops. A record that already reached failed or another settled state is kept as it is.
QCoro::Task<> handleStatusError(std::shared_ptr<Flow> f) {
    if (f->completed) co_return;
    f->stop = true;
    std::exception_ptr failure;
    try {
        co_await ensureSubmitted(f);
        const S state = f->record().state();
        if (state == S::submitted || state == S::inBlock || state == S::finalized) {
            Record unknown = withUnknown(*f);
            co_await update(f, std::move(unknown));
        }
        complete(*f, f->record());
    } catch (...) {
        failure = std::current_exception();
    }
    // A journal failure during this cleanup becomes the outcome, so submit throws it instead of
    // returning a record that was not stored.
    if (failure) completeWithError(*f, failure);
    cancelWatch(*f);
}

// Takes the flow by value because onStatus drops the returned task, and the coroutine itself must
// keep the flow alive while it drains.
QCoro::Task<> pump(std::shared_ptr<Flow> f) {
    f->pumping = true;
    // A new event for each run, created before the first await, so submit can wait on it whenever
    // it sees pumping set.
    f->pumpIdle = std::make_shared<platform::AsyncEvent>();
    while (!f->statuses.empty()) {
        // Removed before it is handled. Statuses that arrive during the await join the back of the
        // queue and are taken by this same loop.
        Json status = std::move(f->statuses.front());
        f->statuses.pop_front();
        bool failed = false;
        try {
            co_await handle(f, std::move(status));
        } catch (...) {
            failed = true;
        }
        // Called outside the handler because C++ does not allow co_await inside a catch block. The
        // same rule explains the stored exceptions in submit.
        if (failed) co_await handleStatusError(f);
    }
    f->pumping = false;
    f->pumpIdle->fire();
}

// Called by the subscription's listener. It queues and returns, so statuses keep their order even
// when handling one involves slow reads.
void onStatus(const std::shared_ptr<Flow>& f, const Json& status) {
    if (f->stop || f->completed) return;
    f->statuses.push_back(status);
    if (!f->pumping) pump(f);
}

}  // namespace

// An AiPredictions call outside the three listed ones throws before submit takes a lease or writes
// a record.
void requirePhase6bCallEnabledForBuild(const TransactionIntent& intent) {
    if (intent.pallet() != kPallet) return;
    if (std::find(std::begin(kAdmittedCalls), std::end(kAdmittedCalls), intent.call()) != std::end(kAdmittedCalls)) {
        return;
    }
    throw StateError("This production participant build cannot submit " + intent.call() + ".");
}

// The engine and the clock are kept by address, so both must outlive the running submissions as
// well as the runner. The null checks look at the core because the arguments have been moved from
// by then.
Phase6bTransactionRunner::Phase6bTransactionRunner(std::shared_ptr<rpc::RpcClient> provider,
                                                   std::shared_ptr<const Nuv> api, Phase6bTransactionJournal journal,
                                                   EngineState& engine, platform::Clock& clock,
                                                   std::chrono::milliseconds confirmationTimeout)
    : core_(std::make_shared<Core>(Core{std::move(provider), std::move(api), journal, &engine, &clock,
                                        confirmationTimeout, {}})) {
    if (!core_->provider) throw ArgumentError("provider", "Must not be null");
    if (!core_->api) throw ArgumentError("api", "Must not be null");
}

Phase6bTransactionRunner::~Phase6bTransactionRunner() = default;

const DuplicateSubmissionGuard& Phase6bTransactionRunner::duplicateGuard() const { return core_->guard; }

QCoro::Task<> Phase6bTransactionRunner::hydrateDuplicateGuard() {
    // A local copy keeps the core alive if the runner is destroyed while the journal loads. If the
    // load fails, the guard is left untouched.
    auto core = core_;
    const std::vector<Record> records = co_await core->journal.load();
    core->guard.restore(records);
}

QCoro::Task<ExtrinsicEvidence> Phase6bTransactionRunner::evidenceAt(std::string blockHash, std::string txHash,
                                                                    std::optional<Bytes> encodedExtrinsic,
                                                                    std::optional<platform::WallTime> deadline) const {
    return detail::evidenceAt(core_, std::move(blockHash), std::move(txHash), std::move(encodedExtrinsic), deadline);
}

// Authentication that returns false gives back a failed record, while a step that throws has its
// failure journalled and then rethrown. After the broadcast, an unclear result is returned as an
// unknown record.
QCoro::Task<TransactionLifecycleRecord> Phase6bTransactionRunner::submit(Phase6bSubmission submission) {
    auto core = core_;
    requirePhase6bCallEnabledForBuild(submission.intent);
    // Released on every way out of this coroutine, its destruction included.
    ActiveIntentLease lease = core->engine->activeIntents().admit(submission.intent.intentKey());

    auto f = std::make_shared<Flow>(core, std::move(submission));
    // Declared after the lease and therefore destroyed before it: the watch is cancelled before
    // the same intent can be admitted again.
    CancelOnExit cancelOnExit{f};
    platform::Clock& clock = *core->clock;

    // This state goes to the guard but not to the journal; the first durable record is the
    // awaiting-authentication one below.
    Record preparing = Record::preparing(f->steps.intent, clock.now(), f->steps.requiresPostStateVerification);
    core->guard.registerRecord(preparing);
    f->current = preparing;
    Record awaiting = f->record().transitionTo(S::awaitingAuthentication);
    co_await update(f, std::move(awaiting));

    std::exception_ptr failure;
    bool authenticated = false;
    try {
        // A missing step is thrown inside the try, so it ends the record as failed like an error
        // from the step itself.
        if (!f->steps.authenticate) throw StateError("No authentication step was given.");
        authenticated = co_await f->steps.authenticate();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !authenticated) {
        co_await fail(f);
        if (failure) std::rethrow_exception(failure);
        co_return f->record();
    }

    NuvSigningContext context;
    try {
        if (!f->steps.prepareSigningContext) throw StateError("No signing context step was given.");
        context = co_await f->steps.prepareSigningContext();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await fail(f);
        std::rethrow_exception(failure);
    }

    // Journalled before the sign step runs, so an interruption there leaves a record that shows
    // signing had begun.
    Record signing = f->record().transitionTo(S::signing);
    co_await update(f, std::move(signing));

    try {
        if (!f->steps.sign) throw StateError("No signing step was given.");
        f->extrinsic = co_await f->steps.sign(context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await fail(f);
        std::rethrow_exception(failure);
    }

    // Everything up to the journal write of the submitting record: any
    // failure here ends the record failed, as nothing was broadcast.
    try {
        // Computed locally from the signed bytes, so the submitting record can carry the hash
        // before a node has seen the extrinsic.
        f->txHash = detail::extrinsicHash(f->extrinsic.bytes);
        f->submittedAt = clock.now();
        Record::Changes changes;
        changes.nonce = f->extrinsic.nonce;
        changes.genesisHash = "0x" + normalizedHash(context.genesisHash);
        changes.mortalityReferenceBlock = f->extrinsic.mortalityReferenceBlock;
        changes.mortalityPeriod = kSignedMortalityPeriod;
        changes.txHash = f->txHash;
        changes.submittedAt = f->submittedAt;
        Record submitting = f->record().transitionTo(S::submitting, std::move(changes));
        // Runs before the journal write. If it throws, the state is still signing and the attempt
        // ends as failed.
        if (f->steps.beforeBroadcast) co_await f->steps.beforeBroadcast(submitting);
        co_await update(f, std::move(submitting));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // update replaces the current record after the journal write, so a state of signing means
        // the submitting record was not stored and failed may still be written.
        if (f->record().state() == S::signing) co_await fail(f);
        std::rethrow_exception(failure);
    }

    f->deadline = clock.now() + core->confirmationTimeout;
    // The flow owns the subscription and the subscription holds the listener, so a strong capture
    // would keep the flow alive in a cycle.
    std::weak_ptr<Flow> weak = f;
    try {
        // Throws if the deadline has already passed; otherwise the subscription request may use
        // all the time left.
        const std::chrono::milliseconds left = detail::remaining(clock, f->deadline);
        const rpc::Json params = rpc::Json::array({crypto::toHex(f->extrinsic.bytes)});
        const rpc::Timeout timeout = left;
        // From this request on the extrinsic may have reached the network, even if the call fails,
        // so the error path below records unknown instead of failed.
        std::shared_ptr<rpc::Subscription> watch =
            co_await core->provider->subscribe(rpc::kExtrinsicWatch, params, timeout);
        f->subscription = watch;
        watch->setListener([weak](const Json& status) {
            if (auto flow = weak.lock()) onStatus(flow, status);
        });
        // An accepted subscription is enough to record the submission; it need not wait for a
        // first status.
        co_await ensureSubmitted(f);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        f->stop = true;
        std::exception_ptr writeFailure;
        try {
            const S state = f->record().state();
            // Other states are already settled by a handler and must not be overwritten.
            if (state == S::submitting || state == S::submitted || state == S::inBlock || state == S::finalized) {
                Record unknown = withUnknown(*f);
                co_await update(f, std::move(unknown));
            }
        } catch (...) {
            writeFailure = std::current_exception();
        }
        cancelWatch(*f);
        // A failed journal write takes precedence over the original error, because the stored
        // record then no longer reflects what happened.
        std::rethrow_exception(writeFailure ? writeFailure : failure);
    }

    if (!f->completed) {
        // With a 60000 ms timeout and 4000 ms spent subscribing, 56000 ms remain. At zero the wait
        // is skipped and the timeout path follows directly.
        const std::chrono::milliseconds left = detail::remainingOrZero(clock, f->deadline);
        if (left > std::chrono::milliseconds::zero()) {
            // Nothing suspends between the completed test and the wait, so an outcome cannot
            // arrive unnoticed before the event exists.
            f->wake = std::make_shared<platform::AsyncEvent>();
            // Wakes the wait at the deadline; gone as soon as the outcome is known.
            const std::unique_ptr<platform::Alarm> deadline = clock.alarm(left, [wake = f->wake] { wake->fire(); });
            co_await f->wake->wait();
        }
    }
    if (!f->completed) {
        f->stop = true;
        // Lets a handler that is already running finish before this path touches the record, so
        // the two do not write competing states. If that handler settles the flow, its outcome is
        // the one returned.
        if (f->pumping) co_await f->pumpIdle->wait();
        if (!f->completed) {
            Record unknown = withUnknown(*f);
            co_await update(f, std::move(unknown));
            complete(*f, f->record());
        }
    }
    cancelWatch(*f);
    if (f->outcomeError) std::rethrow_exception(f->outcomeError);
    co_return *f->outcome;
}

namespace detail {

// Rounds up, so that the alarm does not fire early: 1200 microseconds left gives 2 ms, and 300
// gives 1 ms instead of 0.
std::chrono::milliseconds remainingOrZero(const platform::Clock& clock, platform::WallTime deadline) {
    const auto left = deadline - clock.now();
    if (left <= std::chrono::microseconds::zero()) return std::chrono::milliseconds::zero();
    return std::chrono::ceil<std::chrono::milliseconds>(left);
}

// For callers about to start work, where zero time left must be an error and not a zero timeout.
std::chrono::milliseconds remaining(const platform::Clock& clock, platform::WallTime deadline) {
    const std::chrono::milliseconds left = remainingOrZero(clock, deadline);
    if (left <= std::chrono::milliseconds::zero()) throw ConfirmationDeadlineError();
    return left;
}

}  // namespace detail

}  // namespace nuv::predictions
