// Runtime identity work of the prediction engine: reading the pinned runtime
// metadata (V14, 47 kB) and describing the AI-predictions pallet's 40 calls
// and 32 storage entries, as every probe refresh does.
//
// With NUV_BENCH_METADATA_DUMP=<dir> it first writes the texts it makes
// (texts.txt, one call or storage entry per line), for
// bench/compare_metadata.mjs to check against @polkadot/types decoding the
// same bytes.

#include "platform/crypto/hex.h"
#include "predictions/metadata_adapter.h"
#include "predictions/metadata_reader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace nuv;
using namespace nuv::predictions;

const Bytes& pinnedMetadata() {
    static const Bytes bytes = [] {
        std::string path = NUV_VECTORS_DIR;
        path += "/runtime-metadata/spec9.hex";
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) throw std::runtime_error("cannot read the spec9 metadata fixture");
        return crypto::fromHex(text.str());
    }();
    return bytes;
}

std::string describeAll(const RuntimePalletFingerprint& pallet) {
    std::string out;
    for (const auto& call : pallet.calls()) out += call.describe(true) + "\n";
    for (const auto& entry : pallet.storage()) out += entry.describe(true) + "\n";
    return out;
}

void BM_ParseAndDescribePinnedMetadata(benchmark::State& state) {
    const Bytes& bytes = pinnedMetadata();
    const Phase6bRuntimeMetadataAdapter adapter;
    for (auto _ : state) {
        const auto pallet = adapter.decodeAiPredictionsPallet(bytes);
        benchmark::DoNotOptimize(describeAll(*pallet).size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAndDescribePinnedMetadata)->Unit(benchmark::kMicrosecond);

// The reader alone, for where the time goes.
void BM_ReadPinnedMetadata(benchmark::State& state) {
    const Bytes& bytes = pinnedMetadata();
    for (auto _ : state) benchmark::DoNotOptimize(metadata::readPrefixedMetadata(bytes).types.size());
}
BENCHMARK(BM_ReadPinnedMetadata)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* dir = std::getenv("NUV_BENCH_METADATA_DUMP")) {
        std::ofstream out(std::string(dir) + "/texts.txt", std::ios::trunc);
        out << describeAll(*Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(pinnedMetadata()));
        if (!out) throw std::runtime_error("cannot write texts.txt");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
