/*
 * Decides what becomes of lifecycle records at startup, after a finalized dispatch and when an
 * intent is tried again. The startup functions derive an action from a record's state, and
 * preparation comes before the action is read because it turns submitting into
 * unknownNeedsVerification. The finalization step awaits a verifier and folds its answer into one
 * transition. The guard keeps one record per intent key and refuses a new attempt while the held
 * record still protects against duplicates.
 */
#include "predictions/lifecycle_policies.h"

#include "base/errors.h"

#include <algorithm>
#include <optional>

namespace nuv::predictions {

using S = TransactionLifecycleState;
using A = StartupReconciliationAction;

StartupReconciliationAction StartupReconciliationPolicy::actionFor(const TransactionLifecycleRecord& record) {
    switch (record.state()) {
    case S::preparing:
    case S::awaitingAuthentication:
    case S::signing: return A::discardUnsignedDraft;
    case S::submitting: return A::markUnknownThenVerify;
    case S::submitted:
    case S::inBlock: return A::resumeWatchingAndVerify;
    case S::finalized: return A::verifyDispatchAndPostState;
    case S::unknownNeedsVerification: return A::verifyBeforeAnyRetry;
    case S::succeeded:
    case S::failed: return A::noAction;
    }
    // The switch has no default, so a compiler can warn about a state added later without a case;
    // until then such a state would get noAction here.
    return A::noAction;
}

TransactionLifecycleRecord StartupReconciliationPolicy::prepareForStartup(const TransactionLifecycleRecord& record) {
    // The target state demands no hash or block, so this transition also passes for a record that
    // stopped before a transaction hash was stored.
    if (record.state() == S::submitting) return record.transitionTo(S::unknownNeedsVerification);
    return record;
}

bool StartupReconciliationPolicy::requiresChainVerification(StartupReconciliationAction action) {
    return action == A::markUnknownThenVerify || action == A::resumeWatchingAndVerify ||
           action == A::verifyDispatchAndPostState || action == A::verifyBeforeAnyRetry;
}

std::vector<TransactionLifecycleRecord> StartupReconciliationPolicy::recordsRequiringChainVerification(
    const std::vector<TransactionLifecycleRecord>& records) {
    std::vector<TransactionLifecycleRecord> out;
    for (const auto& record : records) {
        // Preparing first means a submitting record is judged as unknownNeedsVerification and gets
        // verifyBeforeAnyRetry. The prepared copy is returned, so callers see the state they have
        // to resolve.
        auto prepared = prepareForStartup(record);
        if (requiresChainVerification(actionFor(prepared))) out.push_back(std::move(prepared));
    }
    return out;
}

// The record and the verifier are taken by value, so the coroutine owns them across its
// suspension. The clock is only a reference and must outlive the task.
QCoro::Task<TransactionLifecycleRecord> TransactionFinalizationPolicy::resolveSuccessfulDispatch(
    TransactionLifecycleRecord record, PostStateVerifier verifier, const platform::Clock& clock) {
    if (record.state() != S::finalized || !record.dispatchResult() ||
        record.dispatchResult()->status() != DispatchResultStatus::success) {
        throw StateError("Post-state resolution requires a finalized successful dispatch.");
    }
    std::optional<PostStateVerification> evidence;
    std::exception_ptr failure;
    try {
        evidence = co_await verifier(record);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure becomes inconclusive evidence. If the record requires post-state evidence it moves
    // to unknownNeedsVerification; if not, it still becomes succeeded and keeps the inconclusive
    // result.
    if (failure) {
        Json details = Json::object();
        details["reason"] = "Canonical post-state verification failed safely.";
        details["error"] = safeErrorText(failure);
        evidence = PostStateVerification(PostStateVerificationStatus::inconclusive, clock.now(), details);
    }
    // This mirrors the constructor's rule for succeeded; choosing succeeded without confirmed
    // evidence where it is required would make transitionTo throw. The status must be read before
    // the evidence is moved below.
    const bool accepted = !record.requiresPostStateVerification() ||
                          evidence->status() == PostStateVerificationStatus::confirmed;
    TransactionLifecycleRecord::Changes changes;
    changes.postStateVerification = std::move(evidence);
    co_return record.transitionTo(accepted ? S::succeeded : S::unknownNeedsVerification, std::move(changes));
}

// The pointer refers into the vector, so a later store that adds an entry can invalidate it.
const TransactionLifecycleRecord* DuplicateSubmissionGuard::find(const std::string& intentKey) const {
    for (const auto& [key, record] : records_) {
        if (key == intentKey) return &record;
    }
    return nullptr;
}

void DuplicateSubmissionGuard::store(const TransactionLifecycleRecord& record) {
    for (auto& [key, held] : records_) {
        if (key == record.intentKey()) {
            held = record;
            return;
        }
    }
    records_.emplace_back(record.intentKey(), record);
}

void DuplicateSubmissionGuard::registerRecord(const TransactionLifecycleRecord& record) {
    const auto* held = find(record.intentKey());
    if (held && held->protectsAgainstDuplicate()) throw DuplicateSubmissionException();
    store(record);
}

// Only the id is compared, not the state, so one attempt can be stored again after each
// transition, including its last one.
void DuplicateSubmissionGuard::update(const TransactionLifecycleRecord& record) {
    const auto* held = find(record.intentKey());
    if (held && held->id() != record.id()) throw DuplicateSubmissionException();
    store(record);
}

void DuplicateSubmissionGuard::restore(const std::vector<TransactionLifecycleRecord>& records) {
    // Grouping the whole list first exposes two unresolved records of one intent before either is
    // stored. The groups point into the argument and are used only during this call.
    std::vector<std::pair<std::string, std::vector<const TransactionLifecycleRecord*>>> groups;
    for (const auto& record : records) {
        if (!record.protectsAgainstDuplicate()) continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& group) { return group.first == record.intentKey(); });
        if (it == groups.end()) {
            groups.emplace_back(record.intentKey(), std::vector<const TransactionLifecycleRecord*>{&record});
        } else {
            it->second.push_back(&record);
        }
    }
    for (const auto& [key, group] : groups) {
        if (group.size() > 1) {
            throw StateError("Multiple unresolved submissions exist for intent " + key +
                             ". Every record must be reconciled before retry.");
        }
        const TransactionLifecycleRecord& durable = *group.front();
        const auto* held = find(key);
        // With equal ids the held record stays and the durable one is ignored. A held record that
        // is already resolved does not block and is replaced below.
        if (held && held->protectsAgainstDuplicate()) {
            if (held->id() != durable.id()) throw StateError("In-memory and durable unresolved transaction records conflict.");
            continue;
        }
        store(durable);
    }
}

}  // namespace nuv::predictions
