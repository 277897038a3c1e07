// One transaction-journal upsert (read, merge, encode, the store's encrypted
// write with its fsyncs and rename) beside one durable encrypted write of the
// same store size, the floor of any such write: AES-256-GCM of as many bytes
// as the store's content, written to a temporary beside it, fsync, rename,
// fsync of the folder. With 1 and with 100 records, and with 1 MB more in the
// store (JSON text, as a session checkpoint is). The two sides alternate pair
// by pair (which goes first alternates too) and every upsert changes the
// stored journal. Printed: each side's min and median over the pairs, and the
// ratio of each pair, its min and median (target: that median at most 1.2x);
// a pair's two writes meet the disk in the same state, where the medians of
// the two sides may fall on different sides of a disk that is now fast, now
// slow.

#include "bench_stats.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/random.h"
#include "platform/encrypted_file_store.h"
#include "predictions/journal.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace nuv::predictions;
using S = TransactionLifecycleState;
using Clock = std::chrono::steady_clock;

WallTime at(std::int64_t micros) { return WallTime(std::chrono::seconds(1'704'067'200)) + std::chrono::microseconds(micros); }

// A stake with its events, finalized, and then verified as the runner leaves it.
struct Versions {
    TransactionLifecycleRecord finalized, succeeded;
};

Versions sampleVersions(int i) {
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
    auto done = r.transitionTo(S::succeeded, post);
    return Versions{std::move(r), std::move(done)};
}

TransactionLifecycleRecord sampleRecord(int i) { return sampleVersions(i).succeeded; }

using nuv::bench::MinMedian;
using nuv::bench::minMedian;

// JSON text of about `size` bytes, as a large session checkpoint brings to
// the store (a quote every few bytes, each escaped in the store's text).
std::string jsonOfSize(std::size_t size) {
    const std::string item = sampleRecord(0).compactJson();
    std::string out = "[";
    while (out.size() + item.size() + 2 < size) {
        if (out.size() > 1) out += ',';
        out += item;
    }
    out += ']';
    return out;
}

// The nonce of the store's file: every write of the file draws a new one.
QByteArray fileNonce(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(20).mid(8);
}

// One durable encrypted write of `content` to `path`, as the store's format
// has it (header, ciphertext and tag), without the store.
void durableEncryptedWrite(const QString& path, const nuv::crypto::SecretBytes& key, const nuv::Bytes& content) {
    const nuv::Bytes nonce = nuv::crypto::randomBytes(nuv::crypto::kAesGcmNonceSize);
    const nuv::Bytes sealed = nuv::crypto::aesGcmEncrypt(key.view(), nonce, content);
    const QByteArray file = QFile::encodeName(path);
    const QByteArray temporary = file + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char magic[8] = {'N', 'U', 'V', 'S', 'T', 'O', 'R', 1};
    bool ok = fd >= 0 && ::write(fd, magic, sizeof magic) == ssize_t(sizeof magic) &&
              ::write(fd, nonce.data(), nonce.size()) == ssize_t(nonce.size()) &&
              ::write(fd, sealed.data(), sealed.size()) == ssize_t(sealed.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && ::rename(temporary.constData(), file.constData()) == 0;
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    ok = ok && folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0) ::close(folder);
    if (!ok) throw std::runtime_error("the durable write failed");
}

// The figures of each case, printed after the table.
std::vector<std::string> summaries;

void BM_JournalUpsertBesideBareWrite(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::size_t extra = std::size_t(state.range(1));
    QTemporaryDir dir;
    nuv::platform::MemoryKeyProvider keys;
    nuv::platform::EncryptedFileSecureStore store(dir.filePath("store.bin"), keys);
    nuv::test::runTask(store.open());
    EngineState engine;
    Phase6bTransactionJournal journal(store, engine);
    std::vector<Versions> versions;
    std::vector<TransactionLifecycleRecord> records;
    for (int i = 0; i < count; ++i) {
        versions.push_back(sampleVersions(i));
        records.push_back(versions.back().succeeded);
    }
    std::vector<bool> finalizedStored(std::size_t(count), false);
    const std::string text = TransactionLifecycleCodec::encode(records);
    nuv::test::runTask(store.write(std::string(kTransactionJournalKey), text));
    nuv::test::runTask(journal.load());  // as a running wallet has read it once
    if (extra > 0) nuv::test::runTask(store.write("bench_extra", jsonOfSize(extra)));
    // The bare side: a file of its own beside the store, as large.
    const QString barePath = dir.filePath("bare.bin");
    nuv::crypto::SecretBytes bareKey(nuv::crypto::kAesGcmKeySize);
    nuv::crypto::fillRandom(bareKey.span());
    const auto storeSize = std::size_t(QFileInfo(dir.filePath("store.bin")).size());
    const nuv::Bytes bareContent(storeSize - 20 - nuv::crypto::kAesGcmTagSize, 'x');

    std::vector<double> upsertMs, bareMs;
    std::int64_t n = 0;
    bool allWritten = true;
    QByteArray nonce = fileNonce(dir.filePath("store.bin"));
    const auto written = [&] {
        const QByteArray now = fileNonce(dir.filePath("store.bin"));
        allWritten = allWritten && now != nonce;
        nonce = now;
    };
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        // Each upsert flips one record between its two versions.
        const std::size_t index = std::size_t(n % count);
        finalizedStored[index] = !finalizedStored[index];
        const TransactionLifecycleRecord record =
            finalizedStored[index] ? versions[index].finalized : versions[index].succeeded;
        const auto timeUpsert = [&] {
            const auto start = Clock::now();
            nuv::test::runTask(journal.upsert(record));
            upsertMs.push_back(ms(Clock::now() - start));
            written();
        };
        const auto timeBare = [&] {
            const auto start = Clock::now();
            durableEncryptedWrite(barePath, bareKey, bareContent);
            bareMs.push_back(ms(Clock::now() - start));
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
    if (!allWritten) {
        state.SkipWithError("an upsert did not reach the file");
        return;
    }
    const MinMedian u = minMedian(upsertMs), b = minMedian(bareMs);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < upsertMs.size(); ++i) ratios.push_back(upsertMs[i] / bareMs[i]);
    const MinMedian r = minMedian(ratios);
    state.counters["upsert_median_ms"] = u.median;
    state.counters["bare_median_ms"] = b.median;
    state.counters["pair_ratio_median"] = r.median;
    state.counters["store_kb"] = double(storeSize) / 1024.0;
    char line[320];
    std::snprintf(line, sizeof line,
                  "upsert, %3d record(s)%s: %6.2f / %6.2f ms; durable write %6.2f / %6.2f ms (min / median of %lld "
                  "pairs); ratio of a pair %.2fx / %.2fx (target at most 1.2x: %s)",
                  count, extra > 0 ? ", +1 MB" : "       ", u.min, u.median, b.min, b.median,
                  static_cast<long long>(n), r.min, r.median, r.median <= 1.2 ? "met" : "MISSED");
    summaries.emplace_back(line);
}
BENCHMARK(BM_JournalUpsertBesideBareWrite)
    ->ArgNames({"records", "extra"})
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({1, 1 << 20})
    ->Args({100, 1 << 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const std::string& line : summaries) std::printf("%s\n", line.c_str());
    benchmark::Shutdown();
    return 0;
}
