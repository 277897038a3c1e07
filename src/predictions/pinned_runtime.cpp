/*
 * Assembles the build's pinned hashes and the approved signature tables into one shared, immutable
 * value, and checks the form of the hashes before handing it out. The two participant methods
 * derive smaller subsets from the same tables by filtering, so a subset cannot disagree with its
 * source.
 */
#include "predictions/pinned_runtime.h"

#include "base/errors.h"
#include "predictions/approved_signatures.h"

#include <algorithm>

namespace nuv::predictions {

namespace {

// True for an empty text too, so callers check the length as well.
bool isHexDigits(std::string_view text, bool lowerOnly) {
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (!lowerOnly && c >= 'A' && c <= 'F');
    });
}

void requireDigest(const std::string& value, const char* field) {
    if (value.size() != 64 || !isHexDigits(value, true)) {
        throw ArgumentError(field, "Must be 64 lower-case hex digits", ArgumentError::quotedValue(value));
    }
}

}  // namespace

std::vector<RuntimeCallSignature> PinnedRuntimeIdentity::phase6aParticipantCalls() const {
    std::vector<RuntimeCallSignature> out;
    for (const auto& call : approvedCalls) {
        const auto& indices = kPhase6aParticipantCallIndices;
        // The outer loop runs over the approved calls, so the result keeps their order, not that
        // of the index list.
        if (std::find(std::begin(indices), std::end(indices), call.index()) != std::end(indices)) {
            out.push_back(call);
        }
    }
    return out;
}

std::vector<RuntimeStorageSignature> PinnedRuntimeIdentity::phase6aParticipantStorage() const {
    std::vector<RuntimeStorageSignature> out;
    for (const auto& entry : approvedStorage) {
        const auto& names = kPhase6aParticipantStorageNames;
        if (std::find(std::begin(names), std::end(names), entry.name()) != std::end(names)) {
            out.push_back(entry);
        }
    }
    return out;
}

void PinnedRuntimeIdentity::validate() const {
    const std::string_view genesis = genesisHash;
    // The length is tested first, because substr(2) would throw on a text shorter than two
    // characters. Upper-case digits pass here but not in the digests.
    if (genesis.size() != 66 || genesis.substr(0, 2) != "0x" || !isHexDigits(genesis.substr(2), false)) {
        throw ArgumentError("genesisHash", "Must be 0x and 64 hex digits", ArgumentError::quotedValue(genesisHash));
    }
    requireDigest(metadataSha256, "metadataSha256");
    requireDigest(runtimeWasmSha256, "runtimeWasmSha256");
}

std::shared_ptr<const PinnedRuntimeIdentity> buildPinnedRuntimeIdentity() {
    // Initialised on the first call, and by one thread even if several arrive together. If
    // validation throws, nothing is stored and the next call tries again.
    static const std::shared_ptr<const PinnedRuntimeIdentity> pinned = [] {
        auto value = std::make_shared<PinnedRuntimeIdentity>(PinnedRuntimeIdentity{
            NUV_PINNED_GENESIS_HASH, NUV_PINNED_METADATA_SHA256, NUV_PINNED_RUNTIME_CODE_SHA256, approvedCalls(),
            approvedStorage()});
        value->validate();
        return std::shared_ptr<const PinnedRuntimeIdentity>(std::move(value));
    }();
    return pinned;
}

}  // namespace nuv::predictions
