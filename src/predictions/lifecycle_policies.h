#pragma once
// What happens to lifecycle records at the edges of a submission:
// - StartupReconciliationPolicy: at every journal preparation, unsigned drafts
//   go, a record caught while submitting can no longer be trusted (its
//   broadcast may have happened), and every record whose outcome is not final
//   needs chain verification;
// - TransactionFinalizationPolicy: a finalized successful dispatch becomes
//   succeeded or needs verification, by the post-state evidence;
// - DuplicateSubmissionGuard: refuses a second attempt of an intent while an
//   earlier attempt is unresolved, in memory or in the journal.

#include "platform/clock.h"
#include "predictions/lifecycle_record.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::predictions {

enum class StartupReconciliationAction {
    discardUnsignedDraft,
    markUnknownThenVerify,
    resumeWatchingAndVerify,
    verifyDispatchAndPostState,
    verifyBeforeAnyRetry,
    noAction,
};

template <>
struct EnumNames<StartupReconciliationAction> {
    static constexpr std::string_view className = "StartupReconciliationAction";
    static constexpr std::array<std::string_view, 6> names = {
        "discardUnsignedDraft",       "markUnknownThenVerify", "resumeWatchingAndVerify",
        "verifyDispatchAndPostState", "verifyBeforeAnyRetry",  "noAction"};
};

struct StartupReconciliationPolicy {
    static StartupReconciliationAction actionFor(const TransactionLifecycleRecord& record);
    // A submitting record moved to unknownNeedsVerification; any other as it is.
    static TransactionLifecycleRecord prepareForStartup(const TransactionLifecycleRecord& record);
    // Whether a prepared record of this action needs chain verification.
    static bool requiresChainVerification(StartupReconciliationAction action);
    // The prepared records that need chain verification, in order: after
    // preparation every submitted, inBlock, finalized and
    // unknownNeedsVerification record. The engine never resumes a watch on
    // its own; the user verifies such records.
    static std::vector<TransactionLifecycleRecord> recordsRequiringChainVerification(
        const std::vector<TransactionLifecycleRecord>& records);
};

// The workspace's check of the chain state after a transaction.
using PostStateVerifier = std::function<QCoro::Task<PostStateVerification>(const TransactionLifecycleRecord&)>;

struct TransactionFinalizationPolicy {
    // For a finalized record with a successful dispatch (else a nuv::StateError
    // "Post-state resolution requires a finalized successful dispatch."): the
    // record moved to succeeded when it needs no post-state evidence or the
    // verifier confirmed it, else to unknownNeedsVerification, with the
    // evidence. A verifier that fails gives inconclusive evidence checked at
    // clock.now() with the details "reason" and "error" (the safe error text);
    // it never escapes.
    static QCoro::Task<TransactionLifecycleRecord> resolveSuccessfulDispatch(TransactionLifecycleRecord record,
                                                                             PostStateVerifier verifier,
                                                                             const platform::Clock& clock);
};

// The latest record of each intent key, in insertion order. Each runner owns
// one for its lifetime.
class DuplicateSubmissionGuard {
public:
    // Throws DuplicateSubmissionException when the guard holds an unresolved
    // record of the same intent; otherwise stores the record (replacing a
    // resolved one).
    void registerRecord(const TransactionLifecycleRecord& record);

    // Throws DuplicateSubmissionException when the guard holds a record of the
    // same intent with another id; otherwise stores the record.
    void update(const TransactionLifecycleRecord& record);

    // Adopts the journal's unresolved records. Two unresolved records of one
    // intent: nuv::StateError "Multiple unresolved submissions exist for intent
    // <key>. Every record must be reconciled before retry."; an unresolved
    // record held in memory under another id: nuv::StateError "In-memory and
    // durable unresolved transaction records conflict.". Groups adopted before
    // a failure stay adopted.
    void restore(const std::vector<TransactionLifecycleRecord>& records);

    // The record held for the intent key, or null.
    const TransactionLifecycleRecord* find(const std::string& intentKey) const;
    std::size_t size() const { return records_.size(); }

private:
    void store(const TransactionLifecycleRecord& record);

    std::vector<std::pair<std::string, TransactionLifecycleRecord>> records_;
};

}  // namespace nuv::predictions
