#pragma once
// The prediction engine's process-wide state, made once at start-up (one per
// test) and handed to every journal and runner: the journal's one chain of
// operations (with the journal text last seen) and the set of intent keys of
// live submissions.
//
//   EngineState engine;                                   // app wiring
//   Phase6bTransactionJournal journal(store, engine);     // any number of these
//   auto lease = engine.activeIntents().admit(intent.intentKey());   // runner
//   ...                                                   // the key is released with the lease

#include "predictions/lifecycle_record.h"
#include "predictions/serial_chain.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

class ActiveIntents;

// Holds one admitted intent key; releases it when destroyed.
class ActiveIntentLease {
public:
    ActiveIntentLease() = default;
    ActiveIntentLease(ActiveIntentLease&& other) noexcept;
    ActiveIntentLease& operator=(ActiveIntentLease&& other) noexcept;
    ActiveIntentLease(const ActiveIntentLease&) = delete;
    ActiveIntentLease& operator=(const ActiveIntentLease&) = delete;
    ~ActiveIntentLease() { release(); }

    // Releases the key now (once).
    void release();

private:
    friend class ActiveIntents;
    ActiveIntentLease(ActiveIntents* owner, std::string key) : owner_(owner), key_(std::move(key)) {}

    ActiveIntents* owner_ = nullptr;
    std::string key_;
};

// The intent keys of the live submissions. At most one submission is live in
// the process, whatever its intent.
class ActiveIntents {
public:
    ActiveIntents() = default;
    ActiveIntents(const ActiveIntents&) = delete;
    ActiveIntents& operator=(const ActiveIntents&) = delete;

    // Admits a submission when none is live: adds the key and returns the
    // lease that removes it. Throws DuplicateSubmissionException otherwise.
    [[nodiscard]] ActiveIntentLease admit(const std::string& intentKey);

    bool contains(std::string_view intentKey) const { return keys_.find(intentKey) != keys_.end(); }
    bool empty() const { return keys_.empty(); }

private:
    friend class ActiveIntentLease;
    std::set<std::string, std::less<>> keys_;
};

// The journal text this process last read or wrote, with its records. A read
// that finds exactly this text in the store takes these records instead of
// decoding it again; any other text is decoded (and checked) as ever.
struct JournalSnapshot {
    std::string text;
    std::vector<TransactionLifecycleRecord> records;
};

class EngineState {
public:
    EngineState() = default;
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    // Every journal operation of the process passes through this chain.
    SerialChain& journalOperations() { return journalOperations_; }
    ActiveIntents& activeIntents() { return activeIntents_; }
    const ActiveIntents& activeIntents() const { return activeIntents_; }
    std::optional<JournalSnapshot>& journalSnapshot() { return journalSnapshot_; }

private:
    SerialChain journalOperations_;
    ActiveIntents activeIntents_;
    std::optional<JournalSnapshot> journalSnapshot_;
};

}  // namespace nuv::predictions
