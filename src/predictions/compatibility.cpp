/*
 * Grades a connected node's runtime against a pinned identity and decides whether participant
 * signing is enabled. assess() first checks the chain, version and pallet identity and stops there
 * if anything differs. It then takes one of three routes by spec version: a strict comparison for
 * 9, a looser one on the market subset for 8, and a refusal for other versions. Differences are
 * gathered in an Assessment, so one result can list several, and its finish() builds the result on
 * every route. Only a spec 9 runtime without any issue gets signing enabled.
 */
#include "predictions/compatibility.h"

#include "base/errors.h"
#include "base/utf_text.h"
#include "wallet/text.h"

#include <cctype>
#include <utility>

namespace nuv::predictions {

namespace {

using Kind = RuntimeCompatibilityIssueKind;

// Puts a line feed between lines and none at the end; an empty list gives an empty string.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

bool isBlank(std::string_view text) { return wallet::trimWhitespace(text).empty(); }

// Working state of a single assess() run. Issues are added in check order, and finish() then moves
// them out, so an object is good for one result.
class Assessment {
public:
    void add(Kind kind, std::string code, std::string message, std::string expected,
             std::optional<std::string> observed) {
        // What the node showed is its words: bounded, written out.
        if (observed) observed = outsideText(*observed);
        // Nothing is sorted or merged, so the order of the add() calls is the order in which
        // explanation() lists the issues.
        issues_.push_back({kind, std::move(code), std::move(message), std::move(expected), std::move(observed)});
    }

    bool hasIssues() const { return !issues_.empty(); }

    // Goes through the approved calls and looks each up by name, so a call that only the pallet
    // has raises no issue here. The strict flag goes to both the comparison and the descriptions,
    // so the texts show the level of detail that was compared.
    void compareCalls(const std::vector<RuntimeCallSignature>& approved, const RuntimePalletFingerprint& pallet,
                      bool strict) {
        for (const auto& want : approved) {
            const RuntimeCallSignature* have = pallet.call(want.name());
            if (!have) {
                add(Kind::missingCall, "missing_call_" + want.name(), "Required call `" + want.name() + "` is missing.",
                    want.describe(strict), std::nullopt);
                // There is nothing to compare for a missing call, and the code below dereferences
                // have.
                continue;
            }
            // Index and arguments are tested separately, so one call can raise two issues. If
            // stake_on_prediction_outcome_side sat at 32, this would report expected 31, observed
            // 32.
            if (have->index() != want.index()) {
                add(Kind::callIndex, "call_index_" + want.name(),
                    "Call `" + want.name() + "` has an incompatible index.", std::to_string(want.index()),
                    std::to_string(have->index()));
            }
            if (!want.argumentsMatch(*have, strict)) {
                add(Kind::callTypeSignature, "call_signature_" + want.name(),
                    "Call `" + want.name() + "` has incompatible arguments.", want.describe(strict),
                    have->describe(strict));
            }
        }
    }

    // Works like compareCalls(), but there is no index to check, so an entry raises at most one
    // issue: missing or different.
    void compareStorage(const std::vector<RuntimeStorageSignature>& approved, const RuntimePalletFingerprint& pallet,
                        bool strict) {
        for (const auto& want : approved) {
            const RuntimeStorageSignature* have = pallet.storageEntry(want.name());
            if (!have) {
                add(Kind::missingStorage, "missing_storage_" + want.name(),
                    "Required storage `" + want.name() + "` is missing.", want.describe(strict), std::nullopt);
            } else if (!want.matches(*have, strict)) {
                add(Kind::storageTypeSignature, "storage_signature_" + want.name(),
                    "Storage `" + want.name() + "` has an incompatible signature.", want.describe(strict),
                    have->describe(strict));
            }
        }
    }

    // Moves the issues and warnings into the result and copies the accepted genesis hash, which
    // stays empty unless the genesis check passed.
    RuntimeCompatibilityResult finish(Phase6bCapabilityLevel capability, bool compatible, bool drift,
                                      bool signing) {
        RuntimeCompatibilityResult result;
        result.capability = capability;
        result.compatible = compatible;
        result.driftDetected = drift;
        result.participantSigningEnabled = signing;
        result.issues = std::move(issues_);
        result.warnings = std::move(warnings);
        result.acceptedGenesisHash = acceptedGenesis;
        return result;
    }

    RuntimeCompatibilityResult unavailable(const NuvRuntimeFingerprint& fingerprint, bool forceDrift) {
        // Drift means the approved chain software at a version above 8, or a caller that forces
        // it. A genesis mismatch at spec 9 counts as drift, the same mismatch at spec 8 does not,
        // and a foreign spec name does not at any version.
        const bool drift = forceDrift || (fingerprint.specName == kApprovedSpecName &&
                                          fingerprint.specVersion > kLegacySpecVersion);
        return finish(Phase6bCapabilityLevel::unavailable, false, drift, false);
    }

    std::vector<std::string> warnings;
    std::optional<std::string> acceptedGenesis;

private:
    std::vector<RuntimeCompatibilityIssue> issues_;
};

}  // namespace

std::string label(Phase6bCapabilityLevel level) {
    switch (level) {
    case Phase6bCapabilityLevel::unavailable: return "Unavailable";
    case Phase6bCapabilityLevel::phase6aParticipant: return "Phase 6A participant mode";
    case Phase6bCapabilityLevel::phase6bParticipant: return "Phase 6B participant mode";
    case Phase6bCapabilityLevel::phase6bOperator: return "Phase 6B operator mode";
    }
    // Reached only by a value outside the enumerators. The fallback is the level that grants
    // nothing.
    return "Unavailable";
}

std::string toText(Phase6bCapabilityLevel level) {
    switch (level) {
    case Phase6bCapabilityLevel::unavailable: return "Phase6bCapabilityLevel.unavailable";
    case Phase6bCapabilityLevel::phase6aParticipant: return "Phase6bCapabilityLevel.phase6aParticipant";
    case Phase6bCapabilityLevel::phase6bParticipant: return "Phase6bCapabilityLevel.phase6bParticipant";
    case Phase6bCapabilityLevel::phase6bOperator: return "Phase6bCapabilityLevel.phase6bOperator";
    }
    return "Phase6bCapabilityLevel.unavailable";
}

std::string toText(RuntimeCompatibilityIssueKind kind) {
    switch (kind) {
    case Kind::runtimeIdentity: return "RuntimeCompatibilityIssueKind.runtimeIdentity";
    case Kind::metadataIdentity: return "RuntimeCompatibilityIssueKind.metadataIdentity";
    case Kind::palletIdentity: return "RuntimeCompatibilityIssueKind.palletIdentity";
    case Kind::missingCall: return "RuntimeCompatibilityIssueKind.missingCall";
    case Kind::callIndex: return "RuntimeCompatibilityIssueKind.callIndex";
    case Kind::callTypeSignature: return "RuntimeCompatibilityIssueKind.callTypeSignature";
    case Kind::missingStorage: return "RuntimeCompatibilityIssueKind.missingStorage";
    case Kind::storageTypeSignature: return "RuntimeCompatibilityIssueKind.storageTypeSignature";
    }
    return "RuntimeCompatibilityIssueKind.runtimeIdentity";
}

std::string RuntimeCompatibilityIssue::explanation() const {
    // Only an absent observation becomes "(not present)"; an empty string from the node stays
    // empty in the text.
    return message + " Expected: " + expected + ". Observed: " + observed.value_or("(not present)") + ".";
}

std::string RuntimeCompatibilityResult::explanation() const {
    // Issues take precedence over warnings, and warnings over the plain success line, so a result
    // with issues does not show its warnings here.
    if (!issues.empty()) {
        std::vector<std::string> lines;
        lines.reserve(issues.size());
        for (const auto& issue : issues) lines.push_back(issue.explanation());
        return joinedLines(lines);
    }
    if (!warnings.empty()) return joinedLines(warnings);
    return label(capability) + " is compatible.";
}

// Makes hashes comparable whatever their case, outer whitespace or prefix: " 0xAB " and "ab" both
// give "ab". It does not check length or digits, so an empty input stays empty.
std::string normalizedHash(std::string_view hash) {
    const std::string_view trimmed = wallet::trimWhitespace(hash);
    std::string out;
    out.reserve(trimmed.size());
    // std::tolower is undefined for negative values other than EOF, and plain char may be signed,
    // hence the cast. Lowering the case before the prefix test also lets "0X" be removed.
    for (const char c : trimmed) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (out.rfind("0x", 0) == 0) out.erase(0, 2);
    return out;
}

Phase6bRuntimeCompatibility::Phase6bRuntimeCompatibility(std::shared_ptr<const PinnedRuntimeIdentity> pinned)
    : pinned_(std::move(pinned)) {
    // The pointer must be tested before validate() uses it. Since a null throws here, assess() can
    // dereference pinned_ without a test of its own.
    if (!pinned_) throw ArgumentError("pinned", "Must not be null");
    pinned_->validate();
}

const std::string& Phase6bRuntimeCompatibility::legacyWarning() {
    static const std::string text =
        "Legacy spec 8 is structurally compatible only with the preserved Phase 6A market data. Signing remains "
        "disabled until an exact spec-8 metadata/WASM fingerprint and the persistent finalized lifecycle runner are "
        "reviewed for that runtime.";
    return text;
}

// The order of the stages matters: the pallet comparisons further down rely on the identity stage
// having returned early when there is no pallet.
RuntimeCompatibilityResult Phase6bRuntimeCompatibility::assess(const NuvRuntimeFingerprint& fingerprint) const {
    const PinnedRuntimeIdentity& pinned = *pinned_;
    Assessment a;

    if (fingerprint.specName != kApprovedSpecName) {
        a.add(Kind::runtimeIdentity, "spec_name_mismatch",
              "The runtime spec name is not approved for NUV wallet signing.", std::string(kApprovedSpecName),
              fingerprint.specName);
    }
    const std::string genesis = normalizedHash(fingerprint.genesisHash);
    // Both sides are normalized for the comparison, but the issue shows the two hashes in their
    // given form.
    if (genesis != normalizedHash(pinned.genesisHash)) {
        a.add(Kind::runtimeIdentity, "genesis_hash_mismatch",
              "The connected chain is not the reviewed NUV mainnet genesis.", pinned.genesisHash,
              fingerprint.genesisHash);
    } else {
        // Set as soon as the genesis matches, so even a result that ends as unavailable can carry
        // the accepted hash. It is rebuilt with one lowercase "0x", whatever form the node used.
        a.acceptedGenesis = "0x" + genesis;
    }
    // Equality is required, so a higher transaction version is refused just like a lower one.
    if (fingerprint.transactionVersion != kApprovedTransactionVersion) {
        a.add(Kind::runtimeIdentity, "transaction_version_mismatch",
              "The signed-transaction version differs from the reviewed binding.",
              std::to_string(kApprovedTransactionVersion), std::to_string(fingerprint.transactionVersion));
    }
    if (fingerprint.metadataVersion != kSupportedMetadataVersion) {
        a.add(Kind::metadataIdentity, "metadata_version_mismatch", "The metadata compatibility version is not supported.",
              "V" + std::to_string(kSupportedMetadataVersion), "V" + std::to_string(fingerprint.metadataVersion));
    }

    // Refers to an optional inside the fingerprint, so the fingerprint must outlive its use, which
    // it does within this call.
    const auto& pallet = fingerprint.aiPallet;
    if (!pallet) {
        a.add(Kind::palletIdentity, "ai_pallet_missing", "The AiPredictions pallet is absent from runtime metadata.",
              std::string(kAiPalletName), std::nullopt);
    } else {
        // The three pallet checks are independent, so a pallet that was both renamed and moved is
        // reported with both differences.
        if (pallet->name() != kAiPalletName) {
            a.add(Kind::palletIdentity, "ai_pallet_name_mismatch", "The AI Predictions pallet name changed.",
                  std::string(kAiPalletName), pallet->name());
        }
        if (pallet->index() != kAiPalletIndex) {
            a.add(Kind::palletIdentity, "ai_pallet_index_mismatch", "The AI Predictions pallet index changed.",
                  std::to_string(kAiPalletIndex), std::to_string(pallet->index()));
        }
        if (pallet->storagePrefix() != kAiStoragePrefix) {
            a.add(Kind::palletIdentity, "ai_storage_prefix_mismatch", "The AI Predictions storage prefix changed.",
                  std::string(kAiStoragePrefix), pallet->storagePrefix());
        }
    }
    // Past this point the pallet is known to be present, because its absence was added as an
    // issue. The dereferences below depend on this return.
    if (a.hasIssues()) return a.unavailable(fingerprint, false);

    if (fingerprint.specVersion == kApprovedSpecVersion) {
        // A difference does not return at once. The hashes, storage version, calls and storage are
        // all compared first, so the result names everything that changed.
        if (normalizedHash(fingerprint.metadataSha256) != normalizedHash(pinned.metadataSha256)) {
            a.add(Kind::metadataIdentity, "metadata_hash_mismatch",
                  "Runtime metadata differs from the pinned spec-9 binding.", pinned.metadataSha256,
                  fingerprint.metadataSha256);
        }
        if (normalizedHash(fingerprint.runtimeWasmSha256) != normalizedHash(pinned.runtimeWasmSha256)) {
            a.add(Kind::runtimeIdentity, "runtime_wasm_hash_mismatch",
                  "Runtime executable code differs from the approved deployment.", pinned.runtimeWasmSha256,
                  fingerprint.runtimeWasmSha256);
        }
        // An empty optional compares unequal to any number, so a storage version that could not be
        // read is refused as well and shown as "(unavailable)".
        if (fingerprint.aiStorageVersion != kApprovedAiStorageVersion) {
            a.add(Kind::metadataIdentity, "ai_storage_version_mismatch",
                  "The AI Predictions pallet storage version changed.", std::to_string(kApprovedAiStorageVersion),
                  fingerprint.aiStorageVersion ? std::to_string(*fingerprint.aiStorageVersion) : "(unavailable)");
        }
        // Strict comparison of the full approved tables, type ids included.
        a.compareCalls(pinned.approvedCalls, *pallet, true);
        a.compareStorage(pinned.approvedStorage, *pallet, true);
        if (a.hasIssues()) return a.unavailable(fingerprint, true);
        // The only return that enables signing.
        return a.finish(Phase6bCapabilityLevel::phase6bParticipant, true, false, true);
    }

    if (fingerprint.specVersion == kLegacySpecVersion) {
        // No pinned hash is compared for spec 8; the fingerprint only has to be there. Whitespace
        // alone counts as missing.
        if (isBlank(fingerprint.metadataSha256)) {
            a.add(Kind::metadataIdentity, "metadata_hash_missing", "The legacy runtime metadata fingerprint is missing.",
                  "a SHA-256 metadata fingerprint", "(empty)");
        }
        // Only presence is required here, whereas spec 9 demands an exact storage version.
        if (!fingerprint.aiStorageVersion) {
            a.add(Kind::metadataIdentity, "ai_storage_version_missing",
                  "The AI Predictions storage version could not be read.", "a decoded FRAME storage version",
                  "(unavailable)");
        }
        // Only the market subset is compared, and not strictly, so other calls and entries may
        // differ at spec 8 without raising an issue.
        a.compareCalls(pinned.phase6aParticipantCalls(), *pallet, false);
        a.compareStorage(pinned.phase6aParticipantStorage(), *pallet, false);
        // Drift stays false on this path: it is not forced, and 8 is not above the legacy version.
        if (a.hasIssues()) return a.unavailable(fingerprint, false);
        a.warnings.push_back(legacyWarning());
        // Compatible, yet with signing off; the warning just added tells the user why.
        return a.finish(Phase6bCapabilityLevel::phase6aParticipant, true, false, false);
    }

    // Separates the two ways to be unsupported. Version 10 gets the "newer" message and is drift,
    // version 7 gets the other message and is not. The expected text "8 or 9" is a literal and has
    // to follow the version constants.
    const bool newer = fingerprint.specVersion > kApprovedSpecVersion;
    a.add(Kind::runtimeIdentity, "spec_version_unsupported",
          newer ? "The runtime is newer than the reviewed wallet binding."
                : "The runtime does not expose a supported Phase 6A or Phase 6B surface.",
          "8 or 9", std::to_string(fingerprint.specVersion));
    return a.unavailable(fingerprint, newer);
}

}  // namespace nuv::predictions
