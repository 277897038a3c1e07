/*
 * Keeps the lifecycle records as one text in the store, read and rewritten whole. Each public
 * operation takes its turn in the engine's chain, holds it until it ends, and calls its Unlocked
 * counterpart; those call one another without entering the chain again, so a read and the write
 * that follows it share one turn. The engine's snapshot is replaced after a decode and after a
 * completed write, which spares the next read a decode.
 */
#include "predictions/journal.h"

#include "predictions/lifecycle_policies.h"
#include "predictions/safe_map.h"

#include <algorithm>

namespace nuv::predictions {

namespace {

using Records = std::vector<TransactionLifecycleRecord>;

void sortNewestFirst(Records& records) {
    // Stable, so records with the same createdAt keep their relative order through repeated
    // rewrites.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.createdAt() > b.createdAt(); });
}

// Sets the record under its id: in place when the id is there, else at the end.
void put(Records& records, const TransactionLifecycleRecord& record) {
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.id() == record.id(); });
    if (it != records.end()) {
        *it = record;
    } else {
        records.push_back(record);
    }
}

}  // namespace

std::string Phase6bTransactionJournalException::reason() const {
    return cause_ ? safeErrorText(cause_, kWarningCut) : std::string();
}

QCoro::Task<Records> Phase6bTransactionJournal::load() {
    auto turn = co_await engine_.journalOperations().enter();
    co_return co_await loadUnlocked();
}

QCoro::Task<> Phase6bTransactionJournal::upsert(TransactionLifecycleRecord record) {
    auto turn = co_await engine_.journalOperations().enter();
    co_await upsertUnlocked(std::move(record));
}

QCoro::Task<Records> Phase6bTransactionJournal::prepareStartupReconciliation() {
    auto turn = co_await engine_.journalOperations().enter();
    co_return co_await prepareStartupReconciliationUnlocked();
}

QCoro::Task<Records> Phase6bTransactionJournal::loadUnlocked() {
    std::string key(kTransactionJournalKey);
    const std::optional<std::string> stored = co_await storage_.read(std::move(key));
    if (!stored || stored->empty()) co_return Records{};
    auto& snapshot = engine_.journalSnapshot();
    // A copy: QCoro's co_return of a non-const lvalue moves from it.
    if (snapshot && snapshot->text == *stored) co_return Records(snapshot->records);
    Records records;
    try {
        records = TransactionLifecycleCodec::decode(*stored);
    } catch (...) {
        // Upsert and reconciliation both load before they write, so this exception leaves the
        // stored text as it stands.
        throw Phase6bTransactionJournalException(std::string(Phase6bTransactionJournalException::kUndecodable),
                                                 std::current_exception());
    }
    snapshot = JournalSnapshot{*stored, records};
    co_return records;
}

QCoro::Task<> Phase6bTransactionJournal::upsertUnlocked(TransactionLifecycleRecord record) {
    // The stored records have distinct ids (the codec refuses a journal
    // that gives one twice): only the new one needs its place looked up.
    Records merged = co_await loadUnlocked();
    put(merged, record);
    // Has to precede the filling below, which takes resolved records from the front: a record just
    // appended would otherwise come last and be the first to lose its place.
    sortNewestFirst(merged);

    // Unresolved records take their places first and resolved ones fill the rest: 40 unresolved
    // and 80 resolved give the 40 and the 60 newest resolved.
    Records kept;
    for (const auto& r : merged) {
        if (r.protectsAgainstDuplicate()) kept.push_back(r);
    }
    if (kept.size() > kJournalCapacity) {
        throw Phase6bTransactionJournalException(
            std::string(Phase6bTransactionJournalException::kTooManyUnresolved));
    }
    for (const auto& r : merged) {
        if (kept.size() == kJournalCapacity) break;
        if (!r.protectsAgainstDuplicate()) kept.push_back(r);
    }
    // The two passes put unresolved records ahead of newer resolved ones, so the order is restored
    // here.
    sortNewestFirst(kept);
    co_await write(std::move(kept));
}

QCoro::Task<Records> Phase6bTransactionJournal::prepareStartupReconciliationUnlocked() {
    const Records stored = co_await loadUnlocked();
    Records prepared, toVerify;
    for (const auto& record : stored) {
        // A refresh during a live submission must neither drop nor downgrade
        // the record that submission is writing.
        if (engine_.activeIntents().contains(record.intentKey())) {
            prepared.push_back(record);
            continue;
        }
        if (StartupReconciliationPolicy::actionFor(record) == StartupReconciliationAction::discardUnsignedDraft) {
            continue;
        }
        auto ready = StartupReconciliationPolicy::prepareForStartup(record);
        // The action is asked again of the prepared record, because preparation can change the
        // state and with it the action.
        if (StartupReconciliationPolicy::requiresChainVerification(StartupReconciliationPolicy::actionFor(ready))) {
            toVerify.push_back(ready);
        }
        prepared.push_back(std::move(ready));
    }
    co_await write(prepared);
    co_return toVerify;
}

QCoro::Task<> Phase6bTransactionJournal::write(Records records) {
    std::string key(kTransactionJournalKey);
    std::string text = TransactionLifecycleCodec::encode(records);
    std::optional<std::string> value = text;
    co_await storage_.write(std::move(key), std::move(value));
    // Set only once the store has taken the text; if the write throws, the earlier snapshot stays,
    // and the next read still compares it with what the store holds.
    engine_.journalSnapshot() = JournalSnapshot{std::move(text), std::move(records)};
}

}  // namespace nuv::predictions
