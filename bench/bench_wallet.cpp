// The wallet's services against the local test node: the on-chain activity
// scan of 121 blocks beside the bare round trips of the same 242 storage
// requests made with the RPC client alone (the floor the scan cannot beat:
// its requests go strictly one at a time), and one PIN check.
//
// Starts its own devnode (tools/devnode, needs Node.js and its npm packages).

#include "bench_node.h"
#include "bench_stats.h"
#include "platform/crypto/hex.h"
#include "support/fake_clock.h"
#include "wallet/activity_scan.h"
#include "wallet/amounts.h"
#include "wallet/key_store.h"

#include <map>
#include <optional>

namespace {

using namespace nuv;
using namespace std::chrono_literals;

const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

using bench::benchNode;

// The scan's requests as plain round trips: BlockHash(i) at the latest state,
// then Events at that hash, for i from S down to S - 120.
QCoro::Task<std::size_t> bareRoundTrips(std::shared_ptr<rpc::RpcClient> client, std::uint32_t best) {
    const auto& items = pallets::system::items();
    const std::string eventsKey = crypto::toHex(items.events.key());
    const std::string method = "state_getStorage";
    std::size_t bytes = 0;
    const std::uint32_t start = best - 1;
    for (std::uint32_t i = start; i + 120 >= start && i <= start; --i) {
        rpc::Json hashParams = rpc::Json::array({crypto::toHex(items.blockHash.key(i))});
        const rpc::Json hash = co_await client->request(method, std::move(hashParams), 20s);
        rpc::Json eventParams = rpc::Json::array({eventsKey, hash});
        const rpc::Json events = co_await client->request(method, std::move(eventParams), 20s);
        bytes += events.is_string() ? events.get_ref<const std::string&>().size() : 0;
        if (i == 0) break;
    }
    co_return bytes;
}

void BM_ActivityScan121Blocks(benchmark::State& state) {
    test::FakeClock clock;
    for (auto _ : state) {
        wallet::TransferHistoryService scan(benchNode->api, clock);
        benchmark::DoNotOptimize(test::runTask(scan.fetchRecentAccountTransfers(kDevAddress), 120s));
    }
}
// Five repetitions of each, interleaved, so that a busy moment of the machine
// does not fall on one side only; the ratio is taken of the medians.
BENCHMARK(BM_ActivityScan121Blocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(5);

void BM_BareRoundTrips242(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(bareRoundTrips(benchNode->client, benchNode->best), 120s));
    }
}
BENCHMARK(BM_BareRoundTrips242)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(5);

QCoro::Task<std::size_t> readersOnly(std::shared_ptr<const Nuv> api, std::uint32_t best) {
    std::size_t n = 0;
    const std::uint32_t start = best - 1;
    for (std::uint32_t i = start; i + 120 >= start && i <= start; --i) {
        const Bytes hash = co_await api->queries.system.blockHash(i);
        const auto events = co_await api->queries.system.events(hash);
        n += events.size();
        if (i == 0) break;
    }
    co_return n;
}

void BM_ReadersOnly(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(readersOnly(benchNode->api, benchNode->best), 120s));
    }
}
BENCHMARK(BM_ReadersOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(5);

void BM_PinCheck(benchmark::State& state) {
    platform::MemorySecureStore store;
    test::FakeClock clock;
    wallet::KeyStore keys(store, clock);
    test::runTask(keys.setupPin("123456"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(keys.verifyPin("123456")));
    }
}
BENCHMARK(BM_PinCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pasted amount text as long as the argument: refused unread, in time linear
// in its length (read digit by digit it took the square: 0.2 s for 100,000
// digits, 20 s for a million).
void BM_ParseOverlongAmount(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), '7');
    for (auto _ : state) benchmark::DoNotOptimize(wallet::parseNuvToUnits(text));
}
BENCHMARK(BM_ParseOverlongAmount)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The console table, then the scan's ratio to the bare round trips.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // The medians when the run had repetitions, else the single figures.
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto figure = [&](const std::string& name) -> std::optional<double> {
            for (const char* suffix : {"/iterations:10/repeats:5/real_time_median", "/iterations:10/real_time"}) {
                if (const auto it = times_.find(name + suffix); it != times_.end()) return it->second;
            }
            return std::nullopt;
        };
        const auto scan = figure("BM_ActivityScan121Blocks");
        const auto bare = figure("BM_BareRoundTrips242");
        if (!scan || !bare || *bare <= 0) return;
        std::printf("activity scan %.2f ms, bare round trips %.2f ms, ratio %.2fx (target at most 1.2x)\n", *scan,
                    *bare, *scan / *bare);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved unless the command line says otherwise.
    std::vector<char*> args = nuv::bench::interleavedArgs(argc, argv);
    RatioReporter reporter;
    // A chain long enough for the whole window, with transfers in it.
    return nuv::bench::runWithDevnode(
        static_cast<int>(args.size()), args.data(), "bench_wallet",
        [](nuv::bench::BenchNode& node) {
            nuv::test::Devnode::control(*node.client, "dev_produceBlocks", {{"count", 130}});
            // A warm-up of both sides, untimed: the node's JIT and the TLS
            // session are warm before the first timed run, whichever runs first.
            const std::uint32_t best = test::runTask(node.api->queries.system.number(), 30s);
            test::FakeClock clock;
            for (int i = 0; i < 3; ++i) {
                test::runTask(bareRoundTrips(node.client, best), 120s);
                wallet::TransferHistoryService scan(node.api, clock);
                test::runTask(scan.fetchRecentAccountTransfers(kDevAddress), 120s);
            }
        },
        &reporter);
}
