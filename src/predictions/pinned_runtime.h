#pragma once
// The pinned runtime identity: what the wallet fixes of the node's runtime
// before it signs an AI-predictions transaction.
//
// Three of its values are settings of the build (CMake cache entries, see the
// README): the reviewed genesis hash, the SHA-256 of the reviewed spec-9
// metadata and the SHA-256 of the approved runtime code. With the approved call
// and storage tables they make one value that the gate and the probe are given:
//
//   auto pinned = buildPinnedRuntimeIdentity();           // the build's
//   Phase6bRuntimeCompatibility gate(pinned);
//
//   PinnedRuntimeIdentity other = *pinned;                // tests: a variant
//   other.genesisHash = "0x" + std::string(64, 'a');
//   Phase6bRuntimeCompatibility strange(std::make_shared<PinnedRuntimeIdentity>(std::move(other)));
//
// The rest of the identity is fixed by this wallet's bindings and stands here
// as constants.

#include "predictions/signatures.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

inline constexpr std::string_view kApprovedSpecName = "nuv";
inline constexpr std::int64_t kApprovedSpecVersion = 9;
inline constexpr std::int64_t kLegacySpecVersion = 8;
inline constexpr std::int64_t kApprovedTransactionVersion = 1;
inline constexpr int kSupportedMetadataVersion = 14;
inline constexpr std::string_view kAiPalletName = "AiPredictions";
inline constexpr int kAiPalletIndex = 12;
inline constexpr std::string_view kAiStoragePrefix = "AiPredictions";
inline constexpr std::int64_t kApprovedAiStorageVersion = 3;

struct PinnedRuntimeIdentity {
    // "0x" and 64 hex digits.
    std::string genesisHash;
    // 64 lower-case hex digits, no prefix.
    std::string metadataSha256;
    std::string runtimeWasmSha256;
    // The reviewed spec-9 surface: 40 calls in index order, 32 storage entries.
    std::vector<RuntimeCallSignature> approvedCalls;
    std::vector<RuntimeStorageSignature> approvedStorage;

    // The market subsets compared at the legacy spec 8: the approved calls of
    // index 31, 32 and 33, and the nine market storage entries, in table order.
    std::vector<RuntimeCallSignature> phase6aParticipantCalls() const;
    std::vector<RuntimeStorageSignature> phase6aParticipantStorage() const;

    // ArgumentError naming the field when a hash is not of its form.
    void validate() const;
};

// The build's pinned identity (its settings and the approved tables), made
// and validated once.
std::shared_ptr<const PinnedRuntimeIdentity> buildPinnedRuntimeIdentity();

}  // namespace nuv::predictions
