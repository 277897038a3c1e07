#pragma once
// Turns the node's runtime metadata (V14) into a fingerprint of the
// AI-predictions pallet: its name, index, storage prefix and the signature of
// every call and storage entry, each type written as one readable text.
//
//   Phase6bRuntimeMetadataAdapter adapter;
//   std::optional<RuntimePalletFingerprint> ai = adapter.decodeAiPredictionsPallet(metadataBytes);
//   // none: no pallet named exactly "AiPredictions"
//
// Refusals are FormatErrors with fixed texts ("Expected V14 runtime metadata,
// got V15.", "Runtime metadata contains duplicate portable type 7.",
// "AiPredictions call `x` field 0 has no metadata name.", ...); the reader's
// own failures pass through, and a storage entry that breaks the signature
// invariants is refused with their ArgumentError. Nothing is returned in part.

#include "base/bytes.h"
#include "predictions/metadata_reader.h"
#include "predictions/signatures.h"

#include <optional>
#include <string>
#include <vector>

namespace nuv::predictions {

class Phase6bRuntimeMetadataAdapter {
public:
    // The whole "state_getMetadata" payload, hex-decoded.
    std::optional<RuntimePalletFingerprint> decodeAiPredictionsPallet(ByteView bytes) const;
    // The same on metadata already read.
    std::optional<RuntimePalletFingerprint> decodeAiPredictionsPallet(const metadata::RuntimeMetadata& m) const;
};

namespace detail {

// Readable texts of portable types, by these rules:
//   named type (non-empty path, `last` its final segment):
//     qualified root pallet type: "pallet_ai_predictions::" + last
//     with type parameters, outside pallet_ai_predictions: last<params, ...>
//     otherwise: last
//   anonymous type: "bool".."i256", "(a, b)", "()", "Compact<T>", "[T; n]",
//     "Vec<T>", "BitVec<S, O>", "Variant<A|B>", and composites as "()", the
//     single unnamed field's text, or "(a, b)" with field names dropped.
// A type met again while it is being resolved fails with "Recursive anonymous
// SCALE type <id>."; the chain of types under resolution counts named types
// with parameters too, so no crafted loop recurses without end. Nesting
// deeper than kMaxDepth, texts longer than kMaxTextLength and, over the
// resolver's whole life, more than kMaxVisits type visits are refused, so
// that no metadata makes one decoding run for long.
class PortableTypeResolver {
public:
    static constexpr std::size_t kMaxDepth = 64;
    static constexpr std::size_t kMaxTextLength = 64 * 1024;
    static constexpr std::size_t kMaxVisits = 1'000'000;

    explicit PortableTypeResolver(const metadata::RuntimeMetadata& metadata) : metadata_(metadata) {}

    std::string resolve(metadata::TypeId id, bool qualifyRootPalletType = false) const;

private:
    void resolveInto(std::string& out, metadata::TypeId id, bool qualify,
                     std::vector<metadata::TypeId>& resolving) const;
    void compositeInto(std::string& out, const std::vector<metadata::Field>& fields,
                       std::vector<metadata::TypeId>& resolving) const;

    const metadata::RuntimeMetadata& metadata_;
    mutable std::size_t visits_ = 0;
};

}  // namespace detail

}  // namespace nuv::predictions
