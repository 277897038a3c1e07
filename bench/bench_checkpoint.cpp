// Restoring the controlled-session checkpoint on every workspace start: decode
// and validate a finished session's checkpoint of almost the full 1 MiB (every
// stage's chain-state evidence padded with block observations, its report
// carrying the same stages), and encode it again as every evidence change does.

#include "support/session_fixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace nuv::workspace;

Phase6bTestSessionCheckpoint finishedWithEvidence(std::size_t observations) {
    const auto session = fixtures::finishedSessionWith([observations](Json& record) {
        Json list = Json::array();
        for (std::size_t i = 0; i < observations; ++i) {
            char hash[80];
            std::snprintf(hash, sizeof hash, "0x%064zx", i * 7919 + record["stageNumber"].get<std::size_t>());
            list.push_back({{"blockNumber", 1000 + i}, {"blockHash", hash}, {"settlementStatus", "Finalized"}});
        }
        record["chainStateVerification"]["evidence"]["observations"] = std::move(list);
    });
    return fixtures::finishedCheckpointFor(session);
}

// The largest padding that still encodes within the limit.
const std::string& nearlyOneMebibyte() {
    static const std::string text = [] {
        std::size_t low = 0, high = 4096;
        while (low + 1 < high) {
            const std::size_t mid = (low + high) / 2;
            try {
                finishedWithEvidence(mid).encode();
                low = mid;
            } catch (const nuv::FormatError&) {
                high = mid;
            }
        }
        return finishedWithEvidence(low).encode();
    }();
    return text;
}

void BM_DecodeAndValidateCheckpoint(benchmark::State& state) {
    const std::string& text = nearlyOneMebibyte();
    for (auto _ : state) benchmark::DoNotOptimize(Phase6bTestSessionCheckpoint::decode(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_DecodeAndValidateCheckpoint)->Unit(benchmark::kMillisecond);

void BM_EncodeCheckpoint(benchmark::State& state) {
    const auto checkpoint = Phase6bTestSessionCheckpoint::decode(nearlyOneMebibyte());
    for (auto _ : state) benchmark::DoNotOptimize(checkpoint.encode());
}
BENCHMARK(BM_EncodeCheckpoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
