#pragma once
// The runtime compatibility gate: whether the wallet may sign AI-predictions
// transactions on the connected runtime, and why not, in fixed texts.
//
//   Phase6bRuntimeCompatibility gate;                     // the build's pinned identity
//   RuntimeCompatibilityResult verdict = gate.assess(fingerprint);
//   if (!verdict.participantSigningEnabled) show(verdict.explanation());
//
// It fails closed: anything that differs from the reviewed runtime gives the
// capability `unavailable`. Spec version 9 is pinned exactly (genesis,
// metadata and runtime-code digests, storage version, every approved call and
// storage signature with its type ids) and enables participant signing; the
// legacy spec 8 is compared structurally on the market calls and storage and
// never enables signing. assess never throws on an unusable runtime: that is
// a verdict.
//
// Hashes are compared normalized: trimmed, lower-cased, one leading "0x"
// removed. Issues quote both sides as they were written.

#include "predictions/pinned_runtime.h"
#include "predictions/signatures.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

enum class Phase6bCapabilityLevel { unavailable, phase6aParticipant, phase6bParticipant, phase6bOperator };

// "Unavailable", "Phase 6A participant mode", "Phase 6B participant mode",
// "Phase 6B operator mode".
std::string label(Phase6bCapabilityLevel level);
// "Phase6bCapabilityLevel.unavailable" and so on.
std::string toText(Phase6bCapabilityLevel level);

enum class RuntimeCompatibilityIssueKind {
    runtimeIdentity,
    metadataIdentity,
    palletIdentity,
    missingCall,
    callIndex,
    callTypeSignature,
    missingStorage,
    storageTypeSignature,
};

// "RuntimeCompatibilityIssueKind.runtimeIdentity" and so on.
std::string toText(RuntimeCompatibilityIssueKind kind);

// The gate's input: the connected runtime as the probe read it.
struct NuvRuntimeFingerprint {
    std::string genesisHash;  // as the node wrote it
    std::string specName;
    std::int64_t specVersion = 0;
    std::int64_t transactionVersion = 0;
    int metadataVersion = 0;
    std::string metadataSha256;
    std::string runtimeWasmSha256;
    std::optional<std::int64_t> aiStorageVersion;
    std::optional<RuntimePalletFingerprint> aiPallet;
};

struct RuntimeCompatibilityIssue {
    RuntimeCompatibilityIssueKind kind;
    std::string code;  // stable snake_case
    std::string message;
    std::string expected;
    std::optional<std::string> observed;

    // "<message> Expected: <expected>. Observed: <observed or (not present)>."
    std::string explanation() const;

    bool operator==(const RuntimeCompatibilityIssue&) const = default;
};

struct RuntimeCompatibilityResult {
    Phase6bCapabilityLevel capability = Phase6bCapabilityLevel::unavailable;
    bool compatible = false;
    bool driftDetected = false;
    bool participantSigningEnabled = false;
    bool operatorToolsEnabled = false;      // false in every verdict of the gate
    bool governanceActionsEnabled = false;  // false in every verdict of the gate
    std::vector<RuntimeCompatibilityIssue> issues;  // in the order found
    std::vector<std::string> warnings;
    // The genesis hash the gate accepted, in canonical form ("0x" and lower-case
    // hex), whenever the observed genesis matched the pinned one; none
    // otherwise. Signing contexts take this form, never the node's spelling.
    std::optional<std::string> acceptedGenesisHash;

    // The issues' explanations joined by "\n"; else the warnings joined by
    // "\n"; else "<capability label> is compatible.".
    std::string explanation() const;

    bool operator==(const RuntimeCompatibilityResult&) const = default;
};

// Trimmed, lower-cased, one leading "0x" removed.
std::string normalizedHash(std::string_view hash);

class Phase6bRuntimeCompatibility {
public:
    // ArgumentError when the pinned identity is null or malformed.
    explicit Phase6bRuntimeCompatibility(
        std::shared_ptr<const PinnedRuntimeIdentity> pinned = buildPinnedRuntimeIdentity());

    RuntimeCompatibilityResult assess(const NuvRuntimeFingerprint& fingerprint) const;

    const PinnedRuntimeIdentity& pinned() const { return *pinned_; }
    const std::shared_ptr<const PinnedRuntimeIdentity>& pinnedPtr() const { return pinned_; }

    // The warning of a structurally compatible legacy spec-8 runtime.
    static const std::string& legacyWarning();

private:
    std::shared_ptr<const PinnedRuntimeIdentity> pinned_;
};

}  // namespace nuv::predictions
