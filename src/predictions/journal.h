#pragma once
// The engine's only persistent state: the lifecycle record of every live
// prediction-market transaction, as one JSON text (lifecycle_codec.h) under
// "phase6b_transaction_lifecycle_v1" in the secure store. The journal holds
// nothing in memory; make one wherever it is needed. Every operation of every
// journal passes through the engine state's one chain of operations, so no
// two ever interleave, and they run in the order they were called.
//
//   Phase6bTransactionJournal journal(store, engine);
//   co_await journal.upsert(record);      // pass a local, never a temporary (g++ 12)
//   auto records = co_await journal.load();
//   auto toVerify = co_await journal.prepareStartupReconciliation();
//
// A stored value that cannot be decoded is never overwritten or deleted:
// every operation fails with Phase6bTransactionJournalException until it is
// readable again. Failures of the store itself pass through unchanged.

#include "platform/secure_store.h"
#include "predictions/engine_state.h"
#include "predictions/lifecycle_codec.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <string_view>
#include <vector>

namespace nuv::predictions {

inline constexpr std::string_view kTransactionJournalKey = "phase6b_transaction_lifecycle_v1";

// At most this many records after an upsert; unresolved records are never
// dropped, so more than this many of them is refused.
inline constexpr std::size_t kJournalCapacity = 100;

// A journal fault. Its text is its one fixed sentence; the underlying error
// (a decoding failure) is kept as the cause.
class Phase6bTransactionJournalException : public Error {
public:
    explicit Phase6bTransactionJournalException(const std::string& message, std::exception_ptr cause = nullptr)
        : Error(message), cause_(std::move(cause)) {}

    const std::exception_ptr& cause() const { return cause_; }
    // Why, as the cause says it (its text as error text is shown: one line,
    // cut); empty without a cause.
    std::string reason() const;

    static constexpr std::string_view kUndecodable = "The transaction journal could not be decoded safely.";
    static constexpr std::string_view kTooManyUnresolved =
        "The journal contains too many unresolved transactions to retain safely.";

private:
    std::exception_ptr cause_;
};

class Phase6bTransactionJournal {
public:
    Phase6bTransactionJournal(platform::SecureStore& storage, EngineState& engine)
        : storage_(storage), engine_(engine) {}

    // All records in stored order; none when the key is absent or empty.
    QCoro::Task<std::vector<TransactionLifecycleRecord>> load();

    // Inserts the record, or replaces the stored one with its id in its place;
    // keeps every unresolved record and the newest resolved ones up to the
    // capacity, newest first by createdAt. A 101st unresolved record is
    // refused (kTooManyUnresolved) and nothing is written.
    QCoro::Task<> upsert(TransactionLifecycleRecord record);

    // Prepares the stored records for a new run of the workspace: unsigned
    // drafts are dropped, a submitting record becomes unknownNeedsVerification,
    // the rest stay; the result is written back (always, even unchanged) and
    // the records that need chain verification are returned. Records of an
    // intent that is live in this process (EngineState::activeIntents) belong
    // to their submission: they are kept exactly as stored and not returned.
    QCoro::Task<std::vector<TransactionLifecycleRecord>> prepareStartupReconciliation();

private:
    QCoro::Task<std::vector<TransactionLifecycleRecord>> loadUnlocked();
    QCoro::Task<> upsertUnlocked(TransactionLifecycleRecord record);
    QCoro::Task<std::vector<TransactionLifecycleRecord>> prepareStartupReconciliationUnlocked();
    QCoro::Task<> write(std::vector<TransactionLifecycleRecord> records);

    platform::SecureStore& storage_;
    EngineState& engine_;
};

}  // namespace nuv::predictions
