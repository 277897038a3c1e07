// Runtime metadata from arbitrary bytes through the reader, the AI-predictions
// adapter and the gate. The reader and the adapter may refuse (format errors,
// and the storage signature's argument errors); the gate never fails. Any
// other exception, a crash, an endless recursion or a huge allocation is a
// fault.

#include "base/errors.h"
#include "predictions/compatibility.h"
#include "predictions/metadata_adapter.h"
#include "predictions/metadata_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nuv::predictions;
    static const Phase6bRuntimeCompatibility gate;
    std::optional<RuntimePalletFingerprint> pallet;
    try {
        const metadata::RuntimeMetadata m = metadata::readPrefixedMetadata(nuv::ByteView(data, size));
        pallet = Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(m);
    } catch (const nuv::FormatError&) {
        return 0;
    } catch (const nuv::ArgumentError&) {
        return 0;
    }
    if (!pallet) return 0;
    std::size_t total = 0;
    for (const auto& call : pallet->calls()) total += call.describe(true).size();
    for (const auto& entry : pallet->storage()) total += entry.describe(true).size();
    NuvRuntimeFingerprint fingerprint;
    fingerprint.specName = "nuv";
    fingerprint.specVersion = 9;
    fingerprint.transactionVersion = 1;
    fingerprint.metadataVersion = 14;
    fingerprint.genesisHash = gate.pinned().genesisHash;
    fingerprint.aiPallet = pallet;
    const auto verdict = gate.assess(fingerprint);
    if (verdict.explanation().empty() || (total == 0 && !pallet->calls().empty())) std::abort();
    return 0;
}
