// The prediction workspace's five loads against the local test node (the
// market state: models, predictions and markets pages of 25, the dev
// account's positions page and the configuration at the finalized block),
// run at once, beside the bare round trips of the same requests made with the
// RPC client alone, in the same order and grouping (the floor the repository
// cannot beat). Prints both and their ratio.
//
// Starts its own devnode (tools/devnode, needs Node.js and its npm packages).

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "predictions/repository.h"
#include "support/devnode_fixture.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <vector>

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using RpcJson = rpc::Json;
namespace aip = types::pallet_ai_predictions;

const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

struct Node {
    std::unique_ptr<test::Devnode> devnode;
    std::unique_ptr<rpc::JsonRpcClient> client;
    std::unique_ptr<Nuv> api;
    Bytes finalized;
    // The ids whose records the pages found, for the bare replay.
    std::vector<std::int64_t> models, predictions, markets;
};
Node* node = nullptr;

Bytes devAccount() {
    const auto decoded = crypto::ss58Decode(kDevAddress);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// ---- the repository's loads ------------------------------------------------

QCoro::Task<std::size_t> workspaceLoads(const Nuv& api, Bytes at) {
    const Phase6bChainRepository repository(api);
    auto models = repository.loadModels(0);
    auto predictions = repository.loadPredictions(0);
    auto markets = repository.loadMarkets(0);
    auto positions = repository.loadPositions(kDevAddress, 0);
    std::optional<std::string> account = kDevAddress;
    auto configuration = repository.loadConfiguration(account, at);
    std::size_t n = (co_await models).items.size();
    n += (co_await predictions).items.size();
    n += (co_await markets).items.size();
    n += (co_await positions).items.size();
    n += (co_await configuration).validatorAccount ? 1 : 0;
    co_return n;
}

// ---- the same requests, bare ---------------------------------------------------

QCoro::Task<std::size_t> get(rpc::RpcClient* client, Bytes key, std::optional<Bytes> at) {
    RpcJson params = RpcJson::array({crypto::toHex(key)});
    if (at) params.push_back(crypto::toHex(*at));
    const RpcJson value = co_await client->request("state_getStorage", std::move(params), 20s);
    co_return value.is_string() ? value.get_ref<const std::string&>().size() : 0;
}

// All at once, then each awaited, as the repository reads one view.
QCoro::Task<std::size_t> getAll(rpc::RpcClient* client, std::vector<Bytes> keys, std::optional<Bytes> at) {
    std::vector<QCoro::Task<std::size_t>> reads;
    for (Bytes& key : keys) reads.push_back(get(client, std::move(key), at));
    std::size_t n = 0;
    for (auto& read : reads) n += co_await read;
    co_return n;
}

QCoro::Task<std::size_t> multi(rpc::RpcClient* client, std::vector<Bytes> keys) {
    RpcJson list = RpcJson::array();
    for (const Bytes& key : keys) list.push_back(crypto::toHex(key));
    RpcJson params = RpcJson::array({std::move(list)});
    const RpcJson sets = co_await client->request("state_queryStorageAt", std::move(params), 20s);
    co_return sets.dump().size();
}

template <class Item>
std::vector<Bytes> pageKeys(const Item& item) {
    std::vector<Bytes> keys;
    for (std::int64_t id = 0; id < kPhase6bPageSize; ++id) keys.push_back(item.key(BigInt(id)));
    return keys;
}

QCoro::Task<std::size_t> bareModels(rpc::RpcClient* client, std::vector<std::int64_t> present) {
    const auto& ai = pallets::ai_predictions::items();
    std::size_t n = co_await get(client, ai.nextModelId.key(), std::nullopt);
    n += co_await multi(client, pageKeys(ai.models));
    for (const std::int64_t id : present) {
        const BigInt key(id);
        std::vector<Bytes> keys{ai.modelGovernanceById.key(key), ai.modelStatsById.key(key),
                                ai.activePredictionCountByModel.key(key), ai.predictionIdsByModel.key(key)};
        n += co_await getAll(client, std::move(keys), std::nullopt);
    }
    co_return n;
}

QCoro::Task<std::size_t> barePredictions(rpc::RpcClient* client, std::vector<std::int64_t> present) {
    const auto& ai = pallets::ai_predictions::items();
    std::size_t n = co_await get(client, ai.nextPredictionId.key(), std::nullopt);
    n += co_await multi(client, pageKeys(ai.predictions));
    for (const std::int64_t id : present) {
        n += co_await get(client, ai.predictionTokenByPrediction.key(BigInt(id)), std::nullopt);
    }
    co_return n;
}

QCoro::Task<std::size_t> bareMarkets(rpc::RpcClient* client, std::vector<std::int64_t> present) {
    const auto& ai = pallets::ai_predictions::items();
    std::size_t n = co_await get(client, ai.nextPredictionTokenId.key(), std::nullopt);
    n += co_await multi(client, pageKeys(ai.predictionTokens));
    for (const std::int64_t id : present) {
        const BigInt key(id);
        std::vector<Bytes> keys{ai.predictionTokenSideTotals.key(key, aip::PredictionOutcomeSide::yes),
                                ai.predictionTokenSideTotals.key(key, aip::PredictionOutcomeSide::no),
                                ai.predictionTokenSettlements.key(key), ai.predictionTokenMarketLocked.key(key),
                                ai.predictionTokenMarketAccounting.key(key)};
        n += co_await getAll(client, std::move(keys), std::nullopt);
    }
    co_return n;
}

QCoro::Task<std::size_t> barePositions(rpc::RpcClient* client) {
    const auto& ai = pallets::ai_predictions::items();
    const Bytes account = devAccount();
    std::size_t n = co_await get(client, ai.nextPredictionTokenId.key(), std::nullopt);
    for (std::int64_t id = 0; id < kPhase6bPageSize; ++id) {
        const BigInt key(id);
        std::vector<Bytes> keys{ai.predictionTokens.key(key), ai.predictionTokenSideStakes.key(key, account),
                                ai.predictionTokenSidePayoutClaims.key(key, account)};
        n += co_await getAll(client, std::move(keys), std::nullopt);
    }
    co_return n;
}

QCoro::Task<std::size_t> bareConfiguration(rpc::RpcClient* client, Bytes at) {
    const auto& ai = pallets::ai_predictions::items();
    std::vector<Bytes> keys{ai.authorizedValidators.key(devAccount()), ai.modelOnboardingConfig.key(),
                            ai.tokenizationConfig.key(), ai.stakingConfig.key(), ai.settlementConfig.key(),
                            ai.settlementEconomicsConfig.key(), ai.predictionMarketEconomicsConfig.key()};
    std::size_t n = co_await getAll(client, std::move(keys), at);
    co_return n;
}

QCoro::Task<std::size_t> bareRoundTrips(rpc::RpcClient* client, const Node& n) {
    auto models = bareModels(client, n.models);
    auto predictions = barePredictions(client, n.predictions);
    auto markets = bareMarkets(client, n.markets);
    auto positions = barePositions(client);
    auto configuration = bareConfiguration(client, n.finalized);
    std::size_t bytes = co_await models;
    bytes += co_await predictions;
    bytes += co_await markets;
    bytes += co_await positions;
    bytes += co_await configuration;
    co_return bytes;
}

void BM_WorkspacePages(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(workspaceLoads(*node->api, node->finalized), 120s));
    }
}
// Five repetitions each, interleaved, so that a busy moment of the machine
// does not fall on one side only; the ratio is taken of the medians.
BENCHMARK(BM_WorkspacePages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);

void BM_BareRoundTrips(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(bareRoundTrips(node->client.get(), *node), 120s));
    }
}
BENCHMARK(BM_BareRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);

// The console table, then the ratio of the two.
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
            for (const char* suffix : {"/iterations:20/repeats:5/real_time_median", "/iterations:20/real_time"}) {
                if (const auto it = times_.find(name + suffix); it != times_.end()) return it->second;
            }
            return std::nullopt;
        };
        const auto pages = figure("BM_WorkspacePages");
        const auto bare = figure("BM_BareRoundTrips");
        if (!pages || !bare || *bare <= 0) return;
        std::printf("workspace pages %.2f ms, bare round trips %.2f ms, ratio %.2fx (target at most 1.3x)\n", *pages,
                    *bare, *pages / *bare);
    }

private:
    std::map<std::string, double> times_;
};

std::vector<std::int64_t> idsOf(const auto& page) {
    std::vector<std::int64_t> ids;
    for (const auto& item : page.items) {
        if constexpr (requires { item.id; }) ids.push_back(item.id.template convert_to<std::int64_t>());
        else ids.push_back(item.tokenId.template convert_to<std::int64_t>());
    }
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Repetitions interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        Node started;
        test::Devnode::Options options;
        options.extraArgs = {"--state", QStringLiteral(NUV_SOURCE_DIR "/tools/devnode/fixtures/market-state.json")};
        started.devnode = std::make_unique<test::Devnode>(options);
        started.client = started.devnode->connect();
        started.api = std::make_unique<Nuv>(*started.client);
        const RpcJson head = test::runTask(started.client->request("chain_getFinalizedHead", RpcJson::array(), 20s), 30s);
        started.finalized = crypto::fromHex(head.get<std::string>());
        const Phase6bChainRepository repository(*started.api);
        started.models = idsOf(test::runTask(repository.loadModels(0), 60s));
        started.predictions = idsOf(test::runTask(repository.loadPredictions(0), 60s));
        started.markets = idsOf(test::runTask(repository.loadMarkets(0), 60s));
        node = &started;
        // Warm both up (the node's JIT, the connection's buffers) before timing.
        for (int i = 0; i < 5; ++i) {
            test::runTask(workspaceLoads(*started.api, started.finalized), 120s);
            test::runTask(bareRoundTrips(started.client.get(), started), 120s);
        }
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        node = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_predictions: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
