#pragma once
// Carries one live AI-predictions transaction from the user's final
// confirmation to a resolved, journaled outcome, and settles unresolved
// records against the chain when the user asks.
//
//   Phase6bTransactionRunner runner(provider, api, Phase6bTransactionJournal(store, engine), engine);
//   co_await runner.hydrateDuplicateGuard();
//   Phase6bSubmission steps(intent);
//   steps.requiresPostStateVerification = false;
//   steps.authenticate = ...;  steps.prepareSigningContext = ...;  steps.sign = ...;
//   steps.verifyPostState = ...;  steps.onRecordChanged = ...;  // beforeBroadcast optional
//   TransactionLifecycleRecord last = co_await runner.submit(std::move(steps));
//   ...
//   ChainVerificationResult found = co_await runner.verifyUnknown(record, verifier);
//
// A submission journals every state before it acts on it: awaitingAuthentication,
// signing, submitting (before the node sees a byte), then submitted, inBlock,
// finalized and the resolved state as the watch reports them. What it cannot
// prove ends unknownNeedsVerification: a broadcast or watch that fails, a
// block that does not hold the extrinsic, "dropped", "usurped", "retracted",
// "finalityTimeout", "invalid" after an inclusion (the extrinsic may still be
// in a block that gets finalized), the deadline (180 s from the broadcast).
// "invalid" before any inclusion ends failed. One submission is live per
// process (EngineState); its intent key is released however it ends, and the
// watch is cancelled ("author_unwatchExtrinsic") on every way out.
//
// Every node request is bounded: by the time left to the deadline once the
// broadcast began, else by 20 s. The injected clock drives the deadline.

#include "platform/clock.h"
#include "predictions/engine_state.h"
#include "predictions/journal.h"
#include "predictions/lifecycle_policies.h"
#include "predictions/lifecycle_record.h"
#include "predictions/signer.h"
#include "rpc/rpc_client.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv {
class Nuv;
}

namespace nuv::predictions {

// The steps of a submission that belong to its caller.
struct Phase6bSubmission {
    explicit Phase6bSubmission(TransactionIntent i) : intent(std::move(i)) {}

    TransactionIntent intent;
    // Stored in the record: whether succeeded needs confirmed post-state
    // evidence.
    bool requiresPostStateVerification = true;
    // True only when the user authenticated for this signing; anything else
    // ends the submission failed without an error.
    std::function<QCoro::Task<bool>()> authenticate;
    // A fresh runtime identity accepted by the compatibility check.
    std::function<QCoro::Task<NuvSigningContext>()> prepareSigningContext;
    // The extrinsic signed against exactly that context.
    std::function<QCoro::Task<SignedNuvExtrinsic>(NuvSigningContext)> sign;
    // Optional: given the submitting record before it is journaled; an error
    // stops the submission before anything is broadcast.
    std::function<QCoro::Task<>(TransactionLifecycleRecord)> beforeBroadcast;
    // Optional: each record right after it was journaled.
    std::function<void(const TransactionLifecycleRecord&)> onRecordChanged;
    // At most once, with the finalized record of a successful dispatch.
    PostStateVerifier verifyPostState;
};

// What one block says about the extrinsic.
struct ExtrinsicEvidence {
    bool found = false;
    BlockReference block;  // the number from its header, the hash as asked for
    std::vector<LifecycleRelevantEvent> relevantEvents;
    TransactionDispatchResult dispatchResult = TransactionDispatchResult::unknown();
};

// What an inclusion block's "chain_getBlock" result names: the block (its
// header's number, the hash as asked for) and the index of the first
// extrinsic that is the one sought, if any.
struct InclusionBlock {
    BlockReference block;
    std::optional<std::uint32_t> index;
};

// A wait or request that began after the submission's deadline had passed,
// or a bounded step that ran into it.
class ConfirmationDeadlineError : public Error {
public:
    ConfirmationDeadlineError() : Error(std::string(kMessage)) {}
    static constexpr std::string_view kMessage = "The transaction confirmation deadline expired.";
};

// The AI-predictions calls this build submits; others (of that pallet) are
// refused with StateError "This production participant build cannot submit
// <call>.". Intents of other pallets pass.
void requirePhase6bCallEnabledForBuild(const TransactionIntent& intent);

class Phase6bTransactionRunner {
public:
    static constexpr std::chrono::milliseconds kConfirmationTimeout{180000};
    static constexpr std::chrono::milliseconds kRequestTimeout{20000};

    // The clock (time of records, the deadline and its wait) must outlive
    // every submission; the default is the system clock.
    Phase6bTransactionRunner(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api,
                             Phase6bTransactionJournal journal, EngineState& engine,
                             platform::Clock& clock = platform::SystemClock::instance(),
                             std::chrono::milliseconds confirmationTimeout = kConfirmationTimeout);
    ~Phase6bTransactionRunner();

    // Every unresolved journal record guards its intent in this runner.
    QCoro::Task<> hydrateDuplicateGuard();

    // The final record. Refused before anything is written: the build gate,
    // DuplicateSubmissionException (another submission live in the process,
    // or an unresolved record of the intent), a failing first write. Errors
    // of the caller's steps are rethrown once the record is journaled failed;
    // a failing broadcast once it is journaled unknownNeedsVerification.
    // Failures while following the watch are no errors: the record ends
    // unknownNeedsVerification (only a failing journal write fails submit).
    QCoro::Task<TransactionLifecycleRecord> submit(Phase6bSubmission submission);

    // Chain recovery of one unresolved record (StateError "Chain recovery
    // accepts only unresolved transaction records." for a resolved one).
    // Looks in the pending pool, then in the stored blocks, then in every
    // block of the mortal window (or the 120 newest finalized blocks for a
    // record without mortality evidence), newest first; a found transaction
    // is resolved from its block as a live submission would be; a closed
    // window wholly read without it gives notFound and a failed record.
    // Block hashes come from System BlockHash at the finalized head, or from
    // "chain_getBlockHash" once the runtime pruned them.
    QCoro::Task<ChainVerificationResult> verifyUnknown(TransactionLifecycleRecord record,
                                                       PostStateVerifier verifyPostState);

    // What one block says about the extrinsic: matched by its bytes when
    // given, else by its hash. Requests are bounded by the deadline when one
    // is given, else by 20 s.
    QCoro::Task<ExtrinsicEvidence> evidenceAt(std::string blockHash, std::string txHash,
                                              std::optional<Bytes> encodedExtrinsic = std::nullopt,
                                              std::optional<platform::WallTime> deadline = std::nullopt) const;

    const DuplicateSubmissionGuard& duplicateGuard() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

namespace detail {

// The time left to the deadline (rounded up to whole milliseconds);
// ConfirmationDeadlineError once it has passed.
std::chrono::milliseconds remaining(const platform::Clock& clock, platform::WallTime deadline);
// The same, zero once it has passed.
std::chrono::milliseconds remainingOrZero(const platform::Clock& clock, platform::WallTime deadline);

// Reads a "chain_getBlock" result: the extrinsic sought is the one whose
// bytes equal `encodedExtrinsic` when given, or whose hash is `txHash`.
// StateError "Inclusion block response is malformed." for a result without
// its block, header or extrinsics list; the integer and hex readers' errors
// for an unreadable number or extrinsic before the one found.
InclusionBlock readInclusionBlock(const rpc::Json& result, const std::string& blockHash, const std::string& txHash,
                                  const std::optional<Bytes>& encodedExtrinsic);

}  // namespace detail

}  // namespace nuv::predictions
