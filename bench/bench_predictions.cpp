// The prediction workspace's five loads against the local test node (the
// market state: models, predictions and markets pages of 25, the dev
// account's positions page and the configuration at the finalized block),
// run at once, beside the bare round trips of the same requests made with the
// RPC client alone, in the same order and grouping (the floor the repository
// cannot beat). Prints both and their ratio.
//
// Also the workspace's first refresh (the connection's health check, the
// runtime probe, the journal's start-up reconciliation and load, the five
// loads, the finalized event reconciliation) beside the bare round trips of
// the same requests in the same order and grouping; and the refreshes of one
// workspace over the encrypted file store with 1 MB more in it, beside the
// same bare round trips, the two alternating pair by pair, with how many of
// those refreshes rewrote the store's file (target: none, nothing changes).
//
// Starts its own devnode (tools/devnode, needs Node.js and its npm packages).

#include "bench_stats.h"
#include "nuv/nuv.h"
#include "platform/clock.h"
#include "platform/encrypted_file_store.h"
#include "platform/secure_store.h"
#include "predictions/reconciliation.h"
#include "wallet/account_manager.h"
#include "wallet/node_connection.h"
#include "workspace/workspace_chain.h"
#include "workspace/workspace_state.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "predictions/repository.h"
#include "support/devnode_fixture.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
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

// Used as text by the repository's loads and, decoded by devAccount(), for the storage keys of the
// bare replay, so both sides ask about the same account.
const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

// All that main sets up once and the benchmarks share. Members go in reverse order of declaration,
// so the api is destroyed before the client it was built over, and the node's process wrapper
// last.
struct Node {
    std::unique_ptr<test::Devnode> devnode;
    // The wallet's connection to the node, as the workspace finds it.
    std::unique_ptr<wallet::NuvWalletProvider> provider;
    // A second connection, beside the provider's: the bare requests and BM_WorkspacePages use this
    // one, the full workspace refreshes go through the provider.
    std::unique_ptr<rpc::JsonRpcClient> client;
    std::unique_ptr<Nuv> api;
    // Read once in main and never refreshed, so the configuration is read at the same block in
    // each iteration on both sides.
    Bytes finalized;
    // The ids whose records the pages found, for the bare replay.
    std::vector<std::int64_t> models, predictions, markets;
};
// Null until main has filled every field of its Node, and null again after the run. The benchmarks
// dereference it unchecked, which holds because they run only inside RunSpecifiedBenchmarks.
Node* node = nullptr;

// The raw account id behind the address, as the storage maps take it in their keys.
Bytes devAccount() {
    const auto decoded = crypto::ss58Decode(kDevAddress);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// ---- the repository's loads ------------------------------------------------

QCoro::Task<std::size_t> workspaceLoads(const Nuv& api, Bytes at) {
    // Lives in the coroutine's frame until the last load has been awaited, so the loads may use it
    // while they are suspended.
    const Phase6bChainRepository repository(api);
    // A QCoro task starts running when it is called, not when it is awaited. The five calls here
    // therefore put their first requests on the way before the first co_await below.
    auto models = repository.loadModels(0);
    auto predictions = repository.loadPredictions(0);
    auto markets = repository.loadMarkets(0);
    auto positions = repository.loadPositions(kDevAddress, 0);
    // A named local, so that it too outlives the configuration load.
    std::optional<std::string> account = kDevAddress;
    auto configuration = repository.loadConfiguration(account, at);
    // Awaiting in a fixed order does not serialise the loads, as all are already under way. The
    // sum only gives the benchmark a result that depends on each of them.
    std::size_t n = (co_await models).items.size();
    n += (co_await predictions).items.size();
    n += (co_await markets).items.size();
    n += (co_await positions).items.size();
    n += (co_await configuration).validatorAccount ? 1 : 0;
    co_return n;
}

// ---- the same requests, bare ---------------------------------------------------

QCoro::Task<std::size_t> get(rpc::RpcClient* client, Bytes key, std::optional<Bytes> at) {
    // The block hash is an optional second parameter. Left out, the node answers from its best
    // block, which is how the page reads below are made.
    RpcJson params = RpcJson::array({crypto::toHex(key)});
    if (at) params.push_back(crypto::toHex(*at));
    const RpcJson value = co_await client->request("state_getStorage", std::move(params), 20s);
    // An absent key comes back as JSON null and counts 0. A present one counts its hex text,
    // prefix included: the four-byte value 0x01000000 adds 10.
    co_return value.is_string() ? value.get_ref<const std::string&>().size() : 0;
}

// All at once, then each awaited, as the repository reads one view.
QCoro::Task<std::size_t> getAll(rpc::RpcClient* client, std::vector<Bytes> keys, std::optional<Bytes> at) {
    std::vector<QCoro::Task<std::size_t>> reads;
    // Each get() runs up to its request as it is pushed, so all requests are sent before the loop
    // below waits for the first answer. The key is moved into the task's own parameter and does
    // not depend on this vector.
    for (Bytes& key : keys) reads.push_back(get(client, std::move(key), at));
    std::size_t n = 0;
    for (auto& read : reads) n += co_await read;
    co_return n;
}

// Many keys in a single request, where getAll() sends one request per key. It asks at no
// particular block.
QCoro::Task<std::size_t> multi(rpc::RpcClient* client, std::vector<Bytes> keys) {
    RpcJson list = RpcJson::array();
    for (const Bytes& key : keys) list.push_back(crypto::toHex(key));
    // The method takes the key list as its first parameter, hence a list in a list: [[key0, key1,
    // ...]]. Without the outer array each key would be taken for a parameter of its own.
    RpcJson params = RpcJson::array({std::move(list)});
    const RpcJson sets = co_await client->request("state_queryStorageAt", std::move(params), 20s);
    // The answer is turned back into text just to get a size from it; that work is part of the
    // bare time.
    co_return sets.dump().size();
}

// The keys of the first page, ids 0 up to the page size, whether or not a record exists under
// them. Works for any storage map keyed by one integer id.
template <class Item>
std::vector<Bytes> pageKeys(const Item& item) {
    std::vector<Bytes> keys;
    for (std::int64_t id = 0; id < kPhase6bPageSize; ++id) keys.push_back(item.key(BigInt(id)));
    return keys;
}

// Counter, then the page in one request, then four reads at once for each model that exists, one
// model after another. With 3 models that is 1 + 1 + 3 x 4 = 14 requests in 5 successive waits.
// The grouping has to follow loadModels(): fewer or more waits here would move the floor the ratio
// is taken against.
QCoro::Task<std::size_t> bareModels(rpc::RpcClient* client, std::vector<std::int64_t> present) {
    const auto& ai = pallets::ai_predictions::items();
    std::size_t n = co_await get(client, ai.nextModelId.key(), std::nullopt);
    n += co_await multi(client, pageKeys(ai.models));
    // Only ids that main found on the page are followed up; for a missing record there is nothing
    // further to read.
    for (const std::int64_t id : present) {
        const BigInt key(id);
        std::vector<Bytes> keys{ai.modelGovernanceById.key(key), ai.modelStatsById.key(key),
                                ai.activePredictionCountByModel.key(key), ai.predictionIdsByModel.key(key)};
        n += co_await getAll(client, std::move(keys), std::nullopt);
    }
    co_return n;
}

// As for the models, but with a single follow-up read per prediction, each awaited before the next
// is sent: 3 predictions make 5 requests in 5 waits.
QCoro::Task<std::size_t> barePredictions(rpc::RpcClient* client, std::vector<std::int64_t> present) {
    const auto& ai = pallets::ai_predictions::items();
    std::size_t n = co_await get(client, ai.nextPredictionId.key(), std::nullopt);
    n += co_await multi(client, pageKeys(ai.predictions));
    for (const std::int64_t id : present) {
        n += co_await get(client, ai.predictionTokenByPrediction.key(BigInt(id)), std::nullopt);
    }
    co_return n;
}

// Five follow-up reads at once per market, the side totals taking two of them because the side is
// part of the key. With 4 markets: 1 + 1 + 4 x 5 = 22 requests in 6 waits.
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

// Unlike the three pages above, this one makes no bulk request and needs no list of present ids.
// It walks every id of the page with three reads at once: for a page of 25, 1 + 25 x 3 = 76
// requests in 26 waits, the longest chain of the five.
QCoro::Task<std::size_t> barePositions(rpc::RpcClient* client) {
    const auto& ai = pallets::ai_predictions::items();
    const Bytes account = devAccount();
    std::size_t n = co_await get(client, ai.nextPredictionTokenId.key(), std::nullopt);
    for (std::int64_t id = 0; id < kPhase6bPageSize; ++id) {
        const BigInt key(id);
        // The stake and claim maps are keyed by token and account, so these two reads can only
        // concern the dev account.
        std::vector<Bytes> keys{ai.predictionTokens.key(key), ai.predictionTokenSideStakes.key(key, account),
                                ai.predictionTokenSidePayoutClaims.key(key, account)};
        n += co_await getAll(client, std::move(keys), std::nullopt);
    }
    co_return n;
}

// Seven reads in one wait. Of the five loads only this one names a block, so its values all come
// from one state even if the chain moves on between the requests.
QCoro::Task<std::size_t> bareConfiguration(rpc::RpcClient* client, Bytes at) {
    const auto& ai = pallets::ai_predictions::items();
    std::vector<Bytes> keys{ai.authorizedValidators.key(devAccount()), ai.modelOnboardingConfig.key(),
                            ai.tokenizationConfig.key(), ai.stakingConfig.key(), ai.settlementConfig.key(),
                            ai.settlementEconomicsConfig.key(), ai.predictionMarketEconomicsConfig.key()};
    std::size_t n = co_await getAll(client, std::move(keys), at);
    co_return n;
}

// The bare twin of workspaceLoads(): all five started first, then awaited in the same order. The
// Node is held by reference and must outlive the task; the id lists are copied into the tasks that
// use them.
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

// Times the repository alone, over the same client as the bare side, so the difference between the
// two is the work done around the requests.
void BM_WorkspacePages(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(workspaceLoads(*node->api, node->finalized), 120s));
    }
}
// Five repetitions each, interleaved, so that a busy moment of the machine
// does not fall on one side only; printed are the mins and the medians and
// the ratio of the medians.
double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
// The iteration count is fixed, so both sides of a pair do equal work, and real time is used
// because most of a load is waiting, which CPU time would miss. Count and repetitions become part
// of the benchmark's name, and RatioReporter looks the results up by that name: change them here
// and there together.
template <int iterations>
void fiveRepetitions(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations)->Repetitions(5);
    // The library adds the median of repetitions by itself, but not the minimum.
    b->ComputeStatistics("min", minOf);
}
// 20 iterations in 5 repetitions make 100 timed loads.
BENCHMARK(BM_WorkspacePages)->Apply(fiveRepetitions<20>);

void BM_BareRoundTrips(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(bareRoundTrips(node->client.get(), *node), 120s));
    }
}
BENCHMARK(BM_BareRoundTrips)->Apply(fiveRepetitions<20>);

// ---- the workspace's first refresh ---------------------------------------------

struct ShownHost final : workspace::Phase6bWorkspaceHost {
    // The hold's check answers true each time it is asked, so no refresh in this program is turned
    // away by it.
    workspace::Phase6bHold hold() override {
        return workspace::Phase6bHold([] { return true; });
    }
    void showMessage(const std::string&) override {}
};

// A new workspace over that store with the dev account in it, its first refresh done.
struct RefreshedWorkspace {
    // The engine, accounts and host come before the state because its constructor is handed all
    // three. In this order they are built before it and destroyed after it.
    EngineState engine;
    wallet::AccountManager accounts;
    ShownHost host;
    workspace::Phase6bWorkspaceScreenState state;

    // The store and the Node's provider are borrowed, so the caller keeps both alive for as long
    // as this object.
    RefreshedWorkspace(platform::SecureStore& store, const Node& n)
        : accounts(store, platform::SystemClock::instance()),
          state(workspace::Phase6bWorkspaceServices{store, platform::SystemClock::instance(), engine, *n.provider,
                                                    accounts, workspace::engineChainReads(n.provider->endpoint())},
                host) {
        // The account has to be in the manager before the refresh, or the refresh would run
        // without one and make other requests than the bare replay.
        test::runTask(
            accounts.addAccount("bottom drive obey lake curtain smoke basket hold race lonely fit walk", "Dev"), 30s);
        test::runTask(state.refresh(), 120s);
        // Without this check a refresh that gave up early would be timed as a very quick one.
        if (!state.dataLoaded()) throw std::runtime_error("refresh failed: " + state.bannerMessage().value_or("?"));
    }
};

// A new workspace (its own in-memory store) and its first refresh.
std::size_t firstRefresh(const Node& n) {
    // Declared before the workspace, which borrows it, and new for each call, so no journal or
    // account carries over from one first refresh to the next.
    platform::MemorySecureStore store;
    RefreshedWorkspace w(store, n);
    return w.state.modelsPage()->items.size() + w.state.reconciliation()->events.size();
}

// Any request, measured by the size of its answer. The method name is taken by value so that it
// stays valid in the task while the request is pending.
QCoro::Task<std::size_t> call(rpc::RpcClient* client, std::string method, RpcJson params) {
    const RpcJson value = co_await client->request(method, std::move(params), 20s);
    co_return value.dump().size();
}

// The AI-predictions pallet's storage version key and the runtime code's.
const char* const kAiStorageVersionKey = "0x507d4f0bb08b9e2c877acf6d401c17174e7b9012096b41c4eb3aaf947f6ea429";
const char* const kCodeKey = "0x3a636f6465";

// The probe: the finalized head, then nine requests at once, then the account.
QCoro::Task<std::size_t> bareProbe(rpc::RpcClient* client) {
    // Has to be answered before anything else is sent, since five of the nine requests below carry
    // this hash.
    const RpcJson head = co_await client->request("chain_getFinalizedHead", RpcJson::array(), 20s);
    const std::string f = head.get<std::string>();
    // From here to the health request nothing is awaited, so the nine overlap. An await moved in
    // between would split them into two waits and raise the floor.
    auto chain = call(client, "system_chain", RpcJson::array());
    auto genesis = call(client, "chain_getBlockHash", RpcJson::array({0}));
    auto version = call(client, "state_getRuntimeVersion", RpcJson::array({f}));
    auto metadata = call(client, "state_getMetadata", RpcJson::array({f}));
    auto storageVersion = call(client, "state_getStorage", RpcJson::array({kAiStorageVersionKey, f}));
    auto code = call(client, "state_getStorage", RpcJson::array({kCodeKey, f}));
    // Without a hash this asks for the best block's header; the next line asks for the finalized
    // one.
    auto best = call(client, "chain_getHeader", RpcJson::array());
    auto finalizedHeader = call(client, "chain_getHeader", RpcJson::array({f}));
    auto health = call(client, "system_health", RpcJson::array());
    std::size_t n = co_await chain;
    n += co_await genesis;
    n += co_await version;
    n += co_await metadata;
    n += co_await storageVersion;
    n += co_await code;
    n += co_await best;
    n += co_await finalizedHeader;
    n += co_await health;
    // Sent only once all nine are answered. The hash goes from hex to bytes because get() takes
    // bytes and writes the hex itself.
    n += co_await get(client, pallets::system::items().account.key(devAccount()), crypto::fromHex(f));
    co_return n;
}

// The reconciliation: the finalized head and its header, then each block of
// the window from the newest down, one after another (its hash, unless it is
// the head's, then its time and its events at that hash).
QCoro::Task<std::size_t> bareReconcile(rpc::RpcClient* client) {
    const RpcJson head = co_await client->request("chain_getFinalizedHead", RpcJson::array(), 20s);
    const std::string f = head.get<std::string>();
    RpcJson headerParams = RpcJson::array();
    headerParams.push_back(f);
    const RpcJson header = co_await client->request("chain_getHeader", std::move(headerParams), 20s);
    // The header gives the number as hex text. Base 0 lets stoll follow the prefix, so "0x1a"
    // becomes 26; with base 10 it would stop at the x and return 0.
    const std::int64_t to = std::stoll(header.at("number").get<std::string>(), nullptr, 0);
    // The window includes the head, hence the minus 1, and is cut off at block 0. Were it 10
    // blocks long, head 25 would give 16 to 25, and head 5 would give 0 to 5 instead of starting
    // at -4.
    const std::int64_t from = std::max<std::int64_t>(0, to - (kReconciliationWindowBlocks - 1));
    std::size_t n = 0;
    // The counter must be signed: when the window reaches block 0, the loop ends by going to -1.
    for (std::int64_t b = to; b >= from; --b) {
        // Right as it stands for the head; for each older block it is replaced below by the hash
        // read from storage.
        Bytes hash = crypto::fromHex(f);
        if (b != to) {
            // The parameters in a local: g++ 12 rejects an initializer list inside a co_await.
            RpcJson params = RpcJson::array();
            params.push_back(crypto::toHex(pallets::system::items().blockHash.key(static_cast<std::uint32_t>(b))));
            const RpcJson value = co_await client->request("state_getStorage", std::move(params), 20s);
            // A stored hash is its plain bytes with no length in front, so the value can be used
            // as a block hash directly. A null answer makes the get<std::string>() throw, which
            // ends the replay.
            hash = crypto::fromHex(value.get<std::string>());
        }
        // Both reads are awaited in turn, so nothing overlaps in this function. A window of 10
        // blocks costs 2 + 2 + 9 x 3 = 31 waits, which makes its length weigh heavily in the
        // refresh time.
        n += co_await get(client, pallets::timestamp::items().now.key(), hash);
        n += co_await get(client, pallets::system::items().events.key(), hash);
    }
    co_return n;
}

// Four stages, each finished before the next begins; only within a stage do requests overlap.
// system_health is asked for twice, once here for the connection and once in the probe.
QCoro::Task<std::size_t> bareRefresh(rpc::RpcClient* client, const Node& n) {
    std::size_t bytes = co_await call(client, "system_health", RpcJson::array());
    bytes += co_await bareProbe(client);
    bytes += co_await bareRoundTrips(client, n);
    bytes += co_await bareReconcile(client);
    co_return bytes;
}

void BM_WorkspaceFirstRefresh(benchmark::State& state) {
    // The time covers the whole of firstRefresh(), so also adding the account and tearing the
    // workspace down, neither of which has a counterpart on the bare side.
    for (auto _ : state) benchmark::DoNotOptimize(firstRefresh(*node));
}
// The 10 is repeated as text in RatioReporter::Finalize(), which finds the result by it.
BENCHMARK(BM_WorkspaceFirstRefresh)->Apply(fiveRepetitions<10>);

void BM_BareRefreshRoundTrips(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(bareRefresh(node->client.get(), *node), 120s));
    }
}
BENCHMARK(BM_BareRefreshRoundTrips)->Apply(fiveRepetitions<10>);

// ---- refreshes over the encrypted file store ----------------------------------

// The nonce of the store's file: every write of the file draws a new one.
QByteArray fileNonce(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Of the first 20 bytes the leading 8 are dropped, leaving the 12 at offsets 8 to 19. A
    // shorter file gives fewer bytes or none, and a file that cannot be opened gives an empty
    // result.
    return file.read(20).mid(8);
}

// Benchmark counters hold numbers only, so the finished sentences wait here until RatioReporter
// prints them below the table.
std::vector<std::string> fileStoreSummaries;

void BM_RefreshOverFileStoreBesideBare(benchmark::State& bench) {
    // First of the locals, so the directory is deleted last, after the workspace and the store
    // that use the file in it.
    QTemporaryDir dir;
    const QString path = dir.filePath("store.bin");
    platform::MemoryKeyProvider keys;
    platform::EncryptedFileSecureStore store(path, keys);
    test::runTask(store.open());
    // 1,048,576 bytes under a key of its own, so that any needless rewrite of the file would have
    // to carry them and show in the time.
    test::runTask(store.write("bench_extra", std::string(1 << 20, 'x')));
    // Its first refresh stores the journal's empty envelope.
    RefreshedWorkspace w(store, *node);
    workspace::Phase6bWorkspaceScreenState& state = w.state;

    using Clock = std::chrono::steady_clock;
    // Converts any duration to milliseconds with the fraction kept; an integer cast would cut a
    // 1.7 ms refresh to 1.
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> refreshMs, bareMs;
    int rewrites = 0;
    // Taken after the workspace's first refresh, so the writes of the set-up are not counted as
    // rewrites.
    QByteArray nonce = fileNonce(path);
    std::int64_t n = 0;
    for (auto _ : bench) {
        const auto timeRefresh = [&] {
            const auto start = Clock::now();
            test::runTask(state.refresh(), 120s);
            refreshMs.push_back(ms(Clock::now() - start));
            // Read after the clock has stopped, so looking at the file costs the refresh nothing.
            // Comparing once per refresh means that several writes within one refresh count as
            // one.
            const QByteArray now = fileNonce(path);
            if (now != nonce) ++rewrites;
            nonce = now;
        };
        const auto timeBare = [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(test::runTask(bareRefresh(node->client.get(), *node), 120s));
            bareMs.push_back(ms(Clock::now() - start));
        };
        // Even pairs run the refresh first, odd pairs the bare requests, so neither side always
        // follows the other. Of 20 pairs each order gets 10. The count also serves as the number
        // of pairs in the summary.
        if (n++ % 2 == 0) {
            timeRefresh();
            timeBare();
        } else {
            timeBare();
            timeRefresh();
        }
    }
    const auto [rMin, rMedian] = bench::minMedian(refreshMs);
    const auto [bMin, bMedian] = bench::minMedian(bareMs);
    std::vector<double> ratios;
    // Each iteration adds one entry to both lists, whichever ran first, so index i is one pair.
    // Dividing within the pair lets a slow moment that hit both halves largely cancel out.
    for (std::size_t i = 0; i < refreshMs.size(); ++i) ratios.push_back(refreshMs[i] / bareMs[i]);
    const auto [pairMin, pairMedian] = bench::minMedian(ratios);
    // The table's own time for this benchmark is refresh and bare together, so the separate
    // figures are given as counters.
    bench.counters["refresh_median_ms"] = rMedian;
    bench.counters["bare_median_ms"] = bMedian;
    bench.counters["file_rewrites"] = rewrites;
    // snprintf cuts the text at 359 characters rather than running past the end.
    char line[360];
    std::snprintf(line, sizeof line,
                  "refresh over the file store with 1 MB more: %.2f / %.2f ms, bare round trips %.2f / %.2f ms "
                  "(min / median of %lld pairs); ratio of a pair %.2fx / %.2fx; the file rewritten by %d of %lld "
                  "refreshes (target: none)",
                  rMin, rMedian, bMin, bMedian, static_cast<long long>(n), pairMin, pairMedian, rewrites,
                  static_cast<long long>(n));
    fileStoreSummaries.emplace_back(line);
}
// No repetitions: the alternation inside the loop already does what interleaved repetitions do for
// the other pairs.
BENCHMARK(BM_RefreshOverFileStoreBesideBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The console table, then the ratio of the two.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Passing only the tabular option puts the counters in columns and leaves colours off.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        // Called once per group of results, so the figures are gathered until Finalize().
        // Repetitions share one name and the last one stays; the aggregates have their statistic
        // appended and keep entries of their own. The time is per iteration, in the benchmark's
        // unit.
        for (const Run& run : reports) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // The mins and medians when the run had repetitions, else the single figures.
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Looks for the aggregate first, for example
        // BM_WorkspacePages/iterations:20/repeats:5/real_time_median, then for the name without
        // repetitions. In the second case min and median are the same figure.
        const auto figure = [&](const std::string& name, const char* iterations,
                                const char* statistic) -> std::optional<double> {
            for (const std::string& suffix :
                 {std::string("/iterations:") + iterations + "/repeats:5/real_time_" + statistic,
                  std::string("/iterations:") + iterations + "/real_time"}) {
                if (const auto it = times_.find(name + suffix); it != times_.end()) return it->second;
            }
            return std::nullopt;
        };
        const auto line = [&](const char* what, const char* ours, const char* bare, const char* iterations,
                              const char* target) {
            const auto oMin = figure(ours, iterations, "min"), oMedian = figure(ours, iterations, "median");
            const auto bMin = figure(bare, iterations, "min"), bMedian = figure(bare, iterations, "median");
            // If a filter on the command line left out either side, there is no ratio and the line
            // is dropped. The last condition keeps the division below from a zero median.
            if (!oMin || !oMedian || !bMin || !bMedian || *bMedian <= 0) return;
            std::printf("%s %.2f / %.2f ms, bare round trips %.2f / %.2f ms (min / median), ratio of the medians "
                        "%.2fx (target at most %s)\n",
                        what, *oMin, *oMedian, *bMin, *bMedian, *oMedian / *bMedian, target);
        };
        // The iteration counts must equal those given to fiveRepetitions at registration; with
        // another number the names do not match and the line silently disappears.
        line("workspace pages", "BM_WorkspacePages", "BM_BareRoundTrips", "20", "1.3x");
        line("workspace first refresh", "BM_WorkspaceFirstRefresh", "BM_BareRefreshRoundTrips", "10", "1.5x");
        for (const std::string& summary : fileStoreSummaries) std::printf("%s\n", summary.c_str());
    }

private:
    std::map<std::string, double> times_;
};

// Takes any page type: the check at compile time picks the item's id where it has one and its
// tokenId otherwise. The big integers are narrowed to 64 bits, which is what the bare requests
// build their keys from.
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
    // Must exist before the node and its connections, since Qt's event loop, on which the tasks
    // wait, needs it.
    QCoreApplication app(argc, argv);
    // Repetitions interleaved unless the command line says otherwise.
    std::vector<char*> args = nuv::bench::interleavedArgs(argc, argv);
    // From here on argv points into the vector, which therefore has to live until the end of main.
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        Node started;
        test::Devnode::Options options;
        // The fixture gives the node its records, so the pages have the same content in each run
        // of the program.
        options.extraArgs = {"--state", QStringLiteral(NUV_SOURCE_DIR "/tools/devnode/fixtures/market-state.json")};
        started.devnode = std::make_unique<test::Devnode>(options);
        started.client = started.devnode->connect();
        started.api = std::make_unique<Nuv>(*started.client);
        const RpcJson head = test::runTask(started.client->request("chain_getFinalizedHead", RpcJson::array(), 20s), 30s);
        started.finalized = crypto::fromHex(head.get<std::string>());
        const Phase6bChainRepository repository(*started.api);
        // The ids are collected once, before any timing. The replay relies on the set of records
        // staying as it is here; a record added later would be read by the repository but not by
        // the bare side.
        started.models = idsOf(test::runTask(repository.loadModels(0), 60s));
        started.predictions = idsOf(test::runTask(repository.loadPredictions(0), 60s));
        started.markets = idsOf(test::runTask(repository.loadMarkets(0), 60s));
        // The provider is given a way to make its client rather than the client itself. The
        // certificate file's path is captured by value, so the function does not depend on the
        // Node when it is called.
        started.provider = std::make_unique<wallet::NuvWalletProvider>(
            started.devnode->url().toString().toStdString(), [ca = started.devnode->caFile()](const QUrl& endpoint) {
                auto client = std::make_unique<rpc::JsonRpcClient>(endpoint, platform::SystemClock::instance(),
                                                                 rpc::JsonRpcClientOptions{ca});
                client->open();
                return std::unique_ptr<rpc::RpcClient>(std::move(client));
            });
        // Connecting here keeps the set-up of the connection out of the refreshes; those then only
        // check its health, as bareRefresh() does with its first request.
        if (!test::runTask(started.provider->ensureConnected(), 30s)) throw std::runtime_error("no connection");
        // Only now is each field filled, so a benchmark can use them all without checks.
        node = &started;
        // Warm both up (the node's JIT, the connection's buffers) before timing.
        for (int i = 0; i < 5; ++i) {
            test::runTask(workspaceLoads(*started.api, started.finalized), 120s);
            test::runTask(bareRoundTrips(started.client.get(), started), 120s);
            firstRefresh(started);
            test::runTask(bareRefresh(started.client.get(), started), 120s);
        }
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // The Node is about to go out of scope, and the pointer must not outlast it.
        node = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_predictions: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
