// One transaction-journal upsert with 100 records stored (read, decode and
// check every record, merge, encode, then the store's encrypted write and
// fsync), beside a bare write of a value of the same size through the same
// encrypted file store. The two sides alternate within every iteration, so a
// busy machine slows both alike; the ratio is the figure (target: 1.5x).

#include "platform/encrypted_file_store.h"
#include "predictions/journal.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace nuv::predictions;
using S = TransactionLifecycleState;
using Clock = std::chrono::steady_clock;

WallTime at(std::int64_t micros) { return WallTime(std::chrono::seconds(1'704'067'200)) + std::chrono::microseconds(micros); }

// A finalized, verified stake with its events, as the runner leaves it.
TransactionLifecycleRecord sampleRecord(int i) {
    Json args = Json::object();
    args["token_id"] = std::to_string(i);
    args["side"] = "Yes";
    args["amount"] = "1000000000000000000";
    const TransactionIntent intent("AiPredictions", "stake_on_prediction_outcome_side", args,
                                   "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY");
    auto r = TransactionLifecycleRecord::preparing(intent, at(i * 1000 + 1), true);
    r = r.transitionTo(S::awaitingAuthentication).transitionTo(S::signing);
    TransactionLifecycleRecord::Changes c;
    c.nonce = BigInt(i);
    c.genesisHash = "0x" + std::string(64, 'a');
    c.mortalityReferenceBlock = BigInt(1000 + i);
    c.mortalityPeriod = 64;
    c.txHash = "0x" + std::string(64, 'b');
    c.submittedAt = at(i * 1000 + 2);
    r = r.transitionTo(S::submitting, c).transitionTo(S::submitted);
    TransactionLifecycleRecord::Changes block;
    block.inclusionBlock = BlockReference{BigInt(1001 + i), "0x" + std::string(64, 'c')};
    block.finalityBlock = block.inclusionBlock;
    block.dispatchResult = TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, std::nullopt);
    Json staked = Json::object();
    staked["tokenId"] = std::to_string(i);
    staked["staker"] = Json::array();
    for (int b = 0; b < 32; ++b) staked["staker"].push_back(b);
    staked["side"] = "Yes";
    staked["amount"] = "1000000000000000000";
    Json success = Json::object();
    success["dispatchInfo"] = Json::parse(R"({"weight":{"refTime":"1","proofSize":"2"},"class":"Normal","paysFee":"Yes"})");
    block.relevantEvents = std::vector{LifecycleRelevantEvent("AiPredictions", "PredictionOutcomeSideStaked", staked),
                                       LifecycleRelevantEvent("System", "ExtrinsicSuccess", success)};
    r = r.transitionTo(S::finalized, block);
    TransactionLifecycleRecord::Changes post;
    Json details = Json::object();
    details["call"] = "AiPredictions.stake_on_prediction_outcome_side";
    post.postStateVerification = PostStateVerification(PostStateVerificationStatus::confirmed, at(i * 1000 + 3), details);
    return r.transitionTo(S::succeeded, post);
}

void BM_JournalUpsertBesideBareWrite(benchmark::State& state) {
    QTemporaryDir dir;
    nuv::platform::MemoryKeyProvider keys;
    nuv::platform::EncryptedFileSecureStore store(dir.filePath("store.bin"), keys);
    nuv::test::runTask(store.open());
    EngineState engine;
    Phase6bTransactionJournal journal(store, engine);
    std::vector<TransactionLifecycleRecord> records;
    for (int i = 0; i < 100; ++i) records.push_back(sampleRecord(i));
    const std::string text = TransactionLifecycleCodec::encode(records);
    nuv::test::runTask(store.write(std::string(kTransactionJournalKey), text));
    const std::string bareKey = "bench_bare_value";
    nuv::test::runTask(store.write(bareKey, text));

    Clock::duration upsertTime{}, bareTime{};
    std::int64_t n = 0;
    for (auto _ : state) {
        const TransactionLifecycleRecord record = records[std::size_t(n % 100)];
        const auto timeUpsert = [&] {
            const auto start = Clock::now();
            nuv::test::runTask(journal.upsert(record));
            upsertTime += Clock::now() - start;
        };
        const auto timeBare = [&] {
            const auto start = Clock::now();
            nuv::test::runTask(store.write(bareKey, text));
            bareTime += Clock::now() - start;
        };
        if (n % 2 == 0) {
            timeUpsert();
            timeBare();
        } else {
            timeBare();
            timeUpsert();
        }
        ++n;
    }
    const auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / double(n); };
    state.counters["upsert_ms"] = ms(upsertTime);
    state.counters["bare_write_ms"] = ms(bareTime);
    state.counters["ratio"] = ms(upsertTime) / ms(bareTime);
    state.counters["journal_bytes"] = double(text.size());
}
// The journal's own share of an upsert, without the store. Decoding is what a
// read costs when the stored text is not the one this process last saw (the
// first read after start-up); encoding reuses each record's compact text.
void BM_DecodeHundredRecords(benchmark::State& state) {
    std::vector<TransactionLifecycleRecord> records;
    for (int i = 0; i < 100; ++i) records.push_back(sampleRecord(i));
    const std::string text = TransactionLifecycleCodec::encode(records);
    for (auto _ : state) benchmark::DoNotOptimize(TransactionLifecycleCodec::decode(text));
}
BENCHMARK(BM_DecodeHundredRecords)->Unit(benchmark::kMillisecond);

void BM_EncodeHundredRecords(benchmark::State& state) {
    std::vector<TransactionLifecycleRecord> records;
    for (int i = 0; i < 100; ++i) records.push_back(sampleRecord(i));
    for (auto _ : state) benchmark::DoNotOptimize(TransactionLifecycleCodec::encode(records));
}
BENCHMARK(BM_EncodeHundredRecords)->Unit(benchmark::kMillisecond);

// A whole upsert on a store in memory: the journal's work without the file.
void BM_UpsertInMemory(benchmark::State& state) {
    nuv::platform::MemorySecureStore store;
    EngineState engine;
    Phase6bTransactionJournal journal(store, engine);
    std::vector<TransactionLifecycleRecord> records;
    for (int i = 0; i < 100; ++i) records.push_back(sampleRecord(i));
    store.seed(std::string(kTransactionJournalKey), TransactionLifecycleCodec::encode(records));
    std::size_t n = 0;
    for (auto _ : state) nuv::test::runTask(journal.upsert(records[n++ % 100]));
}
BENCHMARK(BM_UpsertInMemory)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_JournalUpsertBesideBareWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
