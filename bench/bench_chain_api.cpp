// Storage reads through the chain API against the local test node over wss:
// 1,000 reads one after another (each awaited before the next), and 1,000
// reads issued at once on the one thread and then awaited. Each read is a
// System Account lookup decoded into AccountInfo.
//
// Starts its own devnode (tools/devnode, needs Node.js and its npm packages).

#include "bench_node.h"
#include "platform/crypto/ss58.h"

#include <vector>

namespace {

using namespace nuv;
using namespace std::chrono_literals;

constexpr int kReads = 1000;

Bytes devAccount() {
    const auto decoded = crypto::ss58Decode("5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV");
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

QCoro::Task<std::uint32_t> sequentialReads(const Nuv& api, Bytes account) {
    std::uint32_t sum = 0;
    for (int i = 0; i < kReads; ++i) {
        const auto info = co_await api.queries.system.account(account);
        sum += info.providers;
    }
    co_return sum;
}

QCoro::Task<std::uint32_t> concurrentReads(const Nuv& api, Bytes account) {
    std::vector<QCoro::Task<types::frame_system::AccountInfo>> reads;
    reads.reserve(kReads);
    for (int i = 0; i < kReads; ++i) reads.push_back(api.queries.system.account(account));
    std::uint32_t sum = 0;
    for (auto& read : reads) {
        const auto info = co_await std::move(read);
        sum += info.providers;
    }
    co_return sum;
}

void BM_StorageReadsSequential(benchmark::State& state) {
    const Bytes account = devAccount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(sequentialReads(*bench::benchNode->api, account), 120s));
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_StorageReadsSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StorageReadsConcurrent(benchmark::State& state) {
    const Bytes account = devAccount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::runTask(concurrentReads(*bench::benchNode->api, account), 120s));
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_StorageReadsConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return nuv::bench::runWithDevnode(argc, argv, "bench_chain_api", {}); }
