#include "predictions/journal.h"

#include "platform/encrypted_file_store.h"
#include "records_fixture.h"
#include "support/failing_store.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace journal_test {

namespace {

using namespace nuv::predictions;
using nuv::test::at;
using nuv::test::recordIn;
using nuv::test::runTask;
using S = TransactionLifecycleState;
using Records = std::vector<TransactionLifecycleRecord>;

const std::string kKey(kTransactionJournalKey);

// A memory store whose reads and writes wait a turn of the event loop, so
// operations that are not serialized would interleave.
class SlowStore : public nuv::platform::MemorySecureStore {
public:
    QCoro::Task<std::optional<std::string>> read(std::string key) override {
        co_await pause();
        co_return co_await MemorySecureStore::read(std::move(key));
    }
    int writes = 0;

    QCoro::Task<> writeAll(std::vector<nuv::platform::StoreEntry> entries) override {
        ++writes;
        co_await pause();
        co_await MemorySecureStore::writeAll(std::move(entries));
    }

private:
    static QCoro::Task<> pause() {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await timer;
    }
};

std::string journalText(const Records& records) { return TransactionLifecycleCodec::encode(records); }

std::vector<S> statesOf(const Records& records) {
    std::vector<S> out;
    for (const auto& r : records) out.push_back(r.state());
    return out;
}

std::string failureOf(QCoro::Task<> task) {
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

template <class T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

class JournalTest : public ::testing::Test {
protected:
    EngineState engine;
    nuv::test::FailingStore store;
    Phase6bTransactionJournal journal{store, engine};

    Records load() { return runTask(journal.load()); }
    void upsert(const TransactionLifecycleRecord& record) { runTask(journal.upsert(record)); }
};

TEST_F(JournalTest, AbsentOrEmptyMeansNoRecordsAndPreparationWritesAnEmptyEnvelope) {
    EXPECT_TRUE(load().empty());
    store.seed(kKey, "");
    EXPECT_TRUE(load().empty());
    store.seed(kKey, " ");
    EXPECT_THROW(load(), Phase6bTransactionJournalException);

    nuv::platform::MemorySecureStore fresh;
    Phase6bTransactionJournal other(fresh, engine);
    EXPECT_TRUE(runTask(other.prepareStartupReconciliation()).empty());
    EXPECT_EQ(fresh.values().at(kKey), R"({"schemaVersion":4,"records":[]})");
}

TEST_F(JournalTest, UpsertReplacesByIdAndKeepsNewestFirst) {
    const auto first = recordIn(S::awaitingAuthentication, at(1), "1");
    upsert(first);
    upsert(recordIn(S::awaitingAuthentication, at(3), "3"));
    upsert(first.transitionTo(S::signing));
    upsert(recordIn(S::failed, at(2), "2"));
    const Records records = load();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].createdAt(), at(3));
    EXPECT_EQ(records[1].state(), S::failed);
    EXPECT_EQ(records[2].id(), first.id());
    EXPECT_EQ(records[2].state(), S::signing);
}

TEST(JournalChainTest, BackToBackUpsertsFromSeveralJournalsAllPersistInOrder) {
    EngineState engine;
    SlowStore store;
    Phase6bTransactionJournal a(store, engine), b(store, engine);
    auto r1 = recordIn(S::awaitingAuthentication, at(1), "1");
    auto r2 = recordIn(S::awaitingAuthentication, at(2), "2");
    // Started without awaiting in between: each must read what the one before wrote.
    auto t1 = a.upsert(r1);
    auto t2 = b.upsert(r2);
    auto t3 = a.upsert(r1.transitionTo(S::signing));
    auto loaded = b.load();
    runTask(std::move(t1));
    runTask(std::move(t2));
    runTask(std::move(t3));
    const Records records = runTask(std::move(loaded));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id(), r2.id());
    EXPECT_EQ(records[1].state(), S::signing);
}

// The runner's step from submitting to submitted, which the broadcast and
// every status handler may ask for at the same time.
QCoro::Task<> ensureSubmitted(SingleFlight& flight, Phase6bTransactionJournal& journal,
                              std::shared_ptr<TransactionLifecycleRecord> current) {
    std::function<QCoro::Task<>()> step = [&journal, current]() -> QCoro::Task<> {
        if (current->state() != S::submitting) co_return;
        TransactionLifecycleRecord::Changes values;
        values.txHash = current->txHash();
        values.submittedAt = current->submittedAt();
        const auto next = current->transitionTo(S::submitted, values);
        co_await journal.upsert(next);
        *current = next;
    };
    co_await flight.run(std::move(step));  // a local: g++ 12 destroys a temporary in co_await twice
}

TEST(EnsureSubmittedTest, ConcurrentCallsShareOneJournalWrite) {
    EngineState engine;
    SlowStore store;
    Phase6bTransactionJournal journal(store, engine);
    auto current = std::make_shared<TransactionLifecycleRecord>(recordIn(S::submitting));
    runTask(journal.upsert(*current));
    SingleFlight flight;
    const int before = store.writes;
    // A second write would move submitted to submitted: an illegal move.
    auto fromBroadcast = ensureSubmitted(flight, journal, current);
    auto fromStatus = ensureSubmitted(flight, journal, current);
    runTask(std::move(fromBroadcast));
    runTask(std::move(fromStatus));
    runTask(ensureSubmitted(flight, journal, current));  // later: nothing left to do
    EXPECT_EQ(store.writes - before, 1);
    EXPECT_EQ(current->state(), S::submitted);
    EXPECT_EQ(statesOf(runTask(journal.load())), std::vector<S>{S::submitted});
}

TEST_F(JournalTest, CapKeepsEveryUnresolvedRecordAndTheNewestResolvedOnes) {
    Records seeded;
    for (int i = 0; i < 40; ++i) seeded.push_back(recordIn(S::unknownNeedsVerification, at(2 * i), "u" + std::to_string(i)));
    for (int i = 0; i < 80; ++i) seeded.push_back(recordIn(S::succeeded, at(2 * i + 1), "r" + std::to_string(i)));
    store.seed(kKey, journalText(seeded));
    upsert(recordIn(S::failed, at(0), "r-old"));  // the oldest resolved: trimmed at once
    const Records kept = load();
    ASSERT_EQ(kept.size(), 100u);
    int unresolved = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].protectsAgainstDuplicate()) ++unresolved;
        if (i > 0) {
            EXPECT_GE(kept[i - 1].createdAt(), kept[i].createdAt());
        }
    }
    EXPECT_EQ(unresolved, 40);
    // The 60 newest of the 81 resolved ones: created at 2*20+1 and later.
    for (const auto& r : kept) {
        if (!r.protectsAgainstDuplicate()) {
            EXPECT_GE(r.createdAt(), at(41));
        }
    }
}

TEST_F(JournalTest, AHundredUnresolvedLeaveNoRoomAndTheHundredAndFirstIsRefused) {
    Records seeded;
    for (int i = 0; i < 100; ++i) seeded.push_back(recordIn(S::submitted, at(i), std::to_string(i)));
    store.seed(kKey, journalText(seeded));
    upsert(recordIn(S::succeeded, at(500), "resolved"));  // dropped at once
    const Records full = load();
    ASSERT_EQ(full.size(), 100u);
    for (const auto& r : full) EXPECT_EQ(r.state(), S::submitted);
    const std::string before = store.values().at(kKey);

    EXPECT_EQ(failureOf(journal.upsert(recordIn(S::awaitingAuthentication, at(600), "101st"))),
              "The journal contains too many unresolved transactions to retain safely.");
    EXPECT_TRUE(store.values().at(kKey) == before);
    // The failed operation does not hold up the next one.
    EXPECT_EQ(load().size(), 100u);
}

TEST_F(JournalTest, StartupPreparationOverEveryState) {
    Records seeded;
    for (int s = 0; s < 10; ++s) seeded.push_back(recordIn(static_cast<S>(s), at(100 - s), std::to_string(s)));
    store.seed(kKey, journalText(seeded));
    const Records toVerify = runTask(journal.prepareStartupReconciliation());
    EXPECT_EQ(statesOf(toVerify), (std::vector<S>{S::unknownNeedsVerification, S::submitted, S::inBlock, S::finalized,
                                                  S::unknownNeedsVerification}));
    EXPECT_EQ(toVerify[0].createdAt(), at(97));  // the one that was submitting
    EXPECT_EQ(statesOf(load()), (std::vector<S>{S::unknownNeedsVerification, S::submitted, S::inBlock, S::finalized,
                                                S::succeeded, S::failed, S::unknownNeedsVerification}));
}

TEST_F(JournalTest, StartupPreparationLeavesTheLiveSubmissionsRecordAlone) {
    for (const S liveState : {S::signing, S::submitting}) {
        const auto live = recordIn(liveState, at(5), "live");
        store.seed(kKey, journalText({live, recordIn(S::submitting, at(3), "stale"), recordIn(S::signing, at(4), "draft")}));
        {
            auto lease = engine.activeIntents().admit(live.intentKey());
            const Records toVerify = runTask(journal.prepareStartupReconciliation());
            ASSERT_EQ(toVerify.size(), 1u);
            EXPECT_EQ(toVerify[0].createdAt(), at(3));
            EXPECT_EQ(statesOf(load()), (std::vector<S>{liveState, S::unknownNeedsVerification}));
        }
        // Once the submission is gone, its record is an ordinary one again.
        runTask(journal.prepareStartupReconciliation());
        EXPECT_EQ(load().size(), liveState == S::signing ? 1u : 2u);
    }
}

TEST_F(JournalTest, AnUndecodableJournalIsNeverOverwritten) {
    std::vector<std::string> unreadable = {
        "{not json", R"({"schemaVersion":9,"records":[]})",
        R"({"schemaVersion":4,"records":[{"schemaVersion":4,"state":"Succeeded"}]})"};
    for (const auto& [name, bytes] : nuv::test::damagedJournals()) unreadable.push_back(bytes);
    for (const auto& bytes : unreadable) {
        store.seed(kKey, journalText({}));
        upsert(recordIn(S::awaitingAuthentication));  // this process has read and written the journal
        store.seed(kKey, bytes);
        const int writes = store.writeCount;
        for (auto* operation : {+[](Phase6bTransactionJournal& j) { return discard(j.load()); },
                                +[](Phase6bTransactionJournal& j) {
                                    return j.upsert(recordIn(S::awaitingAuthentication));
                                },
                                +[](Phase6bTransactionJournal& j) { return discard(j.prepareStartupReconciliation()); }}) {
            try {
                runTask(operation(journal));
                ADD_FAILURE() << "succeeded on " << bytes;
            } catch (const Phase6bTransactionJournalException& e) {
                EXPECT_STREQ(e.what(), "The transaction journal could not be decoded safely.");
                EXPECT_TRUE(e.cause());
            }
            EXPECT_TRUE(store.values().at(kKey) == bytes) << bytes;
        }
        EXPECT_EQ(store.writeCount, writes);
    }
}

TEST_F(JournalTest, StoreFailuresPassThroughAndKeepThePreviousValue) {
    upsert(recordIn(S::awaitingAuthentication, at(1), "1"));
    const std::string before = store.values().at(kKey);
    store.failWrites = 1;
    EXPECT_EQ(failureOf(journal.upsert(recordIn(S::awaitingAuthentication, at(2), "2"))), "Secure store write failed.");
    EXPECT_TRUE(store.values().at(kKey) == before);
    EXPECT_EQ(load().size(), 1u);
}

TEST(JournalDurabilityTest, RecordsSurviveAReopenedEncryptedFileStore) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.bin");
    nuv::platform::MemoryKeyProvider keys;
    EngineState engine;
    const auto record = recordIn(S::submitting, at(123'456), "durable");
    {
        nuv::platform::EncryptedFileSecureStore store(path, keys);
        runTask(store.open());
        Phase6bTransactionJournal journal(store, engine);
        runTask(journal.upsert(record));
    }
    nuv::platform::EncryptedFileSecureStore reopened(path, keys);
    runTask(reopened.open());
    Phase6bTransactionJournal journal(reopened, engine);
    const Records records = runTask(journal.load());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].toJson(), record.toJson());
}

}  // namespace

}  // namespace journal_test
