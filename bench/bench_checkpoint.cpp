// Restoring the controlled-session checkpoint on every workspace start: decode
// and validate a finished session's checkpoint of almost the full 1 MiB (every
// stage's chain-state evidence padded with block observations, its report
// carrying the same stages), beside a bare parse of the same bytes by the same
// JSON library, and encode it again as every evidence change does.
//
// The two sides of the comparison run nine repetitions each in random
// interleaved order, so that a busy moment of the machine does not fall on
// one side only; the end prints each side's minimum and median and their
// ratios (target: decode and validate within 2x the bare parse).

#include "bench_stats.h"
#include "support/session_fixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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
BENCHMARK(BM_DecodeAndValidateCheckpoint)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);

void BM_BareParse(benchmark::State& state) {
    const std::string& text = nearlyOneMebibyte();
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);

void BM_EncodeCheckpoint(benchmark::State& state) {
    const auto checkpoint = Phase6bTestSessionCheckpoint::decode(nearlyOneMebibyte());
    for (auto _ : state) benchmark::DoNotOptimize(checkpoint.encode());
}
BENCHMARK(BM_EncodeCheckpoint)->Unit(benchmark::kMillisecond);

// The console table, then each side's minimum and median of its repetitions.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration) continue;
            times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto decode = figures("BM_DecodeAndValidateCheckpoint");
        const auto bare = figures("BM_BareParse");
        if (!decode || !bare) return;
        std::printf("decode and validate: min %.2f ms, median %.2f ms (%zu runs)\n", decode->min, decode->median,
                    decode->runs);
        std::printf("bare parse:          min %.2f ms, median %.2f ms (%zu runs)\n", bare->min, bare->median, bare->runs);
        std::printf("ratio: %.2fx of the minima, %.2fx of the medians (target at most 2x)\n", decode->min / bare->min,
                    decode->median / bare->median);
    }

private:
    struct Figures {
        double min, median;
        std::size_t runs;
    };
    std::optional<Figures> figures(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return std::nullopt;
        const nuv::bench::MinMedian m = nuv::bench::minMedian(it->second);
        return Figures{m.min, m.median, it->second.size()};
    }
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved unless the command line says otherwise.
    std::vector<char*> args = nuv::bench::interleavedArgs(argc, argv);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // What decode gives must be exactly what was stored.
    const std::string& text = nearlyOneMebibyte();
    const bool identical = Phase6bTestSessionCheckpoint::decode(text).encode() == text;
    std::printf("checkpoint of %zu bytes; decoded and encoded again byte-identical: %s\n", text.size(),
                identical ? "yes" : "NO");
    if (!identical) return 1;
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
