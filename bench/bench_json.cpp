// The JSON reader on the shapes that cost a quadratic reader minutes, each
// beside a plain text of the same size (short strings and integers in one
// array): a key given twice for each of 100,000 keys; 511 nested objects of 33
// members around 100,000 one-letter strings; one wide object of distinct keys;
// many small objects; one long string; long numbers, both as fractions and as
// integers beyond 64 bits through the node frame reader, which keeps them
// exactly, and one integer of 2 MB, which it refuses as out of range. The two sides of a shape alternate pair by pair (which goes first
// alternates too). Printed per shape: each side's min and median over the
// pairs and the ratio of each pair, its min and median (target: at most 2x).

#include "base/json_text.h"
#include "bench_stats.h"
#include "rpc/rpc_json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using nuv::bench::MinMedian;
using nuv::bench::minMedian;
using Clock = std::chrono::steady_clock;

std::vector<std::string> summaries;

std::string repeatedKeys() {
    std::string text = "{";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 100'000; ++i) text += "\"key" + std::to_string(i) + "\":" + std::to_string(round) + ",";
    }
    text.back() = '}';
    return text;
}

std::string growingUnderNesting() {
    std::string text;
    for (int level = 0; level < 511; ++level) text += "{\"next\":";
    text += "[";
    for (int i = 0; i < 100'000; ++i) text += "\"a\",";
    text.back() = ']';
    std::string members;
    for (int m = 0; m < 32; ++m) members += ",\"m" + std::to_string(m) + "\":" + std::to_string(m);
    for (int level = 0; level < 511; ++level) text += members + "}";
    return text;
}

std::string wideObject() {
    std::string text = "{";
    for (int i = 0; i < 200'000; ++i) text += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text.back() = '}';
    return text;
}

std::string smallObjects() {
    std::string text = "[";
    for (int i = 0; i < 60'000; ++i) text += "{\"id\":" + std::to_string(i) + ",\"name\":\"n\",\"ok\":true},";
    text.back() = ']';
    return text;
}

std::string longString() { return "[\"" + std::string(2'000'000, 'a') + "\"]"; }

std::string longFractions() {
    std::string text = "[";
    for (int i = 0; i < 2'000; ++i) text += "0." + std::string(1'000, char('1' + i % 9)) + ",";
    text.back() = ']';
    return text;
}

// Beyond any double: read to its end, then refused as out of range.
std::string longInteger() { return "[" + std::string(2'000'000, '7') + "]"; }

std::string wideIntegers() {
    std::string text = "[";
    for (int i = 0; i < 50'000; ++i) text += "3402823669209384634633746074317682114" + std::to_string(10 + i % 90) + ",";
    text.back() = ']';
    return text;
}

// Short strings and integers in one array, padded to exactly `size` bytes.
std::string plainOfSize(std::size_t size) {
    std::string text = "[";
    while (text.size() + 40 < size) text += "\"abcdefgh\",12345678,";
    text += "\"" + std::string(size - text.size() - 3, 'x') + "\"]";
    return text;
}

struct Shape {
    const char* name;
    std::function<std::string()> make;
    bool throughFrameReader = false;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"repeated keys", repeatedKeys},
        {"growing under nesting", growingUnderNesting},
        {"one wide object", wideObject},
        {"many small objects", smallObjects},
        {"a long string", longString},
        {"long fractions", longFractions},
        {"a long integer", longInteger, true},
        {"wide integers (frame)", wideIntegers, true},
    };
    return all;
}

void BM_ShapeBesidePlain(benchmark::State& state) {
    const Shape& shape = shapes()[std::size_t(state.range(0))];
    const std::string text = shape.make();
    const std::string plain = plainOfSize(text.size());
    const auto read = [&](const std::string& t) {
        if (shape.throughFrameReader) {
            benchmark::DoNotOptimize(nuv::rpc::parseRpcJson(t));
        } else {
            benchmark::DoNotOptimize(nuv::readJsonText(t));
        }
    };
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> shapeMs, plainMs;
    const auto time = [&](const std::string& t, std::vector<double>& into) {
        const auto start = Clock::now();
        read(t);
        into.push_back(ms(Clock::now() - start));
    };
    std::int64_t n = 0;
    for (auto _ : state) {
        if (n++ % 2 == 0) {
            time(text, shapeMs);
            time(plain, plainMs);
        } else {
            time(plain, plainMs);
            time(text, shapeMs);
        }
    }
    const MinMedian s = minMedian(shapeMs), p = minMedian(plainMs);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < shapeMs.size(); ++i) ratios.push_back(shapeMs[i] / plainMs[i]);
    const MinMedian r = minMedian(ratios);
    state.counters["ratio_median"] = r.median;
    state.counters["kb"] = double(text.size()) / 1024.0;
    char line[320];
    std::snprintf(line, sizeof line,
                  "%-22s %8.1f kB: %7.2f / %7.2f ms; plain %7.2f / %7.2f ms (min / median of %lld pairs); "
                  "ratio of a pair %.2fx / %.2fx (target at most 2x: %s)",
                  shape.name, double(text.size()) / 1000.0, s.min, s.median, p.min, p.median,
                  static_cast<long long>(n), r.min, r.median, r.median <= 2.0 ? "met" : "MISSED");
    summaries.emplace_back(line);
}
BENCHMARK(BM_ShapeBesidePlain)->ArgName("shape")->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (const std::string& line : summaries) std::printf("%s\n", line.c_str());
    benchmark::Shutdown();
    return 0;
}
