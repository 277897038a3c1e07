// The compatibility gate's verdicts: the reviewed runtime, the legacy spec 8,
// identity mismatches, and surfaces decoded from the metadata fixtures.

#include "base/errors.h"
#include "predictions/approved_signatures.h"
#include "predictions/compatibility.h"
#include "predictions/metadata_adapter.h"
#include "unit/predictions/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace compatibility_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;

// The genesis hash carries its 0x prefix while the two digests are bare. The last test in the file
// shows that a pinned identity with the genesis prefix dropped, or one added to the metadata
// digest, is refused.
const std::string kPinnedGenesis = "0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4";
const std::string kPinnedMetadata = "17b0181402d259be14b5d177a59484110c52401b1fcded4c8990a4f5c75dc1cb";
const std::string kPinnedCode = "97367fca29c79343512f7f401261109d1ce51eb7aaabf169d0168fff2cf88d79";

std::shared_ptr<const PinnedRuntimeIdentity> pinned() {
    // The fields are filled by position, and the metadata and code digests have the same form, so
    // swapping them would still compile but break the digest comparisons.
    return std::make_shared<PinnedRuntimeIdentity>(
        PinnedRuntimeIdentity{kPinnedGenesis, kPinnedMetadata, kPinnedCode, approvedCalls(), approvedStorage()});
}

// The defaults describe the approved pallet. Arguments are positional, so a test that changes only
// the name, index or prefix has to pass the approved calls and storage again first.
RuntimePalletFingerprint pallet(std::vector<RuntimeCallSignature> calls = approvedCalls(),
                                std::vector<RuntimeStorageSignature> storage = approvedStorage(),
                                std::string name = "AiPredictions", int index = 12,
                                std::string prefix = "AiPredictions") {
    return RuntimePalletFingerprint(std::move(name), index, std::move(prefix), std::move(calls), std::move(storage));
}

// The baseline that the gate accepts without an issue. Tests change a copy of it, so the issues
// they see come from their own change. A new identity check in the gate needs its accepted value
// here, or the unrelated cases start failing.
NuvRuntimeFingerprint reviewed() {
    NuvRuntimeFingerprint f;
    f.genesisHash = kPinnedGenesis;
    f.specName = "nuv";
    f.specVersion = 9;
    f.transactionVersion = 1;
    f.metadataVersion = 14;
    f.metadataSha256 = kPinnedMetadata;
    f.runtimeWasmSha256 = kPinnedCode;
    f.aiStorageVersion = 3;
    f.aiPallet = pallet();
    return f;
}

// Only the pallet comes from the fixture. The genesis, digests and versions stay at the reviewed
// values apart from the spec version passed in, so a failure points at the decoded calls and
// storage and not at a digest mismatch.
NuvRuntimeFingerprint fromFixture(const std::string& fixture, std::int64_t specVersion) {
    NuvRuntimeFingerprint f = reviewed();
    f.specVersion = specVersion;
    f.aiPallet = Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(test::metadataFixture(fixture));
    return f;
}

// Keeps the gate's order and any repeats, so comparing these lists also checks the sequence in
// which issues are reported.
std::vector<std::string> codes(const RuntimeCompatibilityResult& r) {
    std::vector<std::string> out;
    for (const auto& i : r.issues) out.push_back(i.code);
    return out;
}

class Gate : public ::testing::Test {
protected:
    RuntimeCompatibilityResult assess(const NuvRuntimeFingerprint& f) const { return gate_.assess(f); }
    // One gate serves all the assessments within a test. `assess` is called through a const
    // method, so one verdict is not expected to affect the next.
    Phase6bRuntimeCompatibility gate_{pinned()};
};

TEST_F(Gate, ReviewedRuntimeEnablesParticipantSigning) {
    const auto r = assess(reviewed());
    EXPECT_EQ(r.capability, Phase6bCapabilityLevel::phase6bParticipant);
    EXPECT_TRUE(r.compatible);
    EXPECT_FALSE(r.driftDetected);
    EXPECT_TRUE(r.participantSigningEnabled);
    // Even an exact match opens only participant signing. Operator tools and governance actions
    // remain off.
    EXPECT_FALSE(r.operatorToolsEnabled);
    EXPECT_FALSE(r.governanceActionsEnabled);
    EXPECT_TRUE(r.issues.empty());
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.explanation(), "Phase 6B participant mode is compatible.");
    EXPECT_EQ(r.acceptedGenesisHash, kPinnedGenesis);
    // The reviewed metadata itself, decoded, is the same surface.
    EXPECT_TRUE(assess(fromFixture("spec9", 9)).participantSigningEnabled);
}

TEST_F(Gate, GenesisMatchesWhateverTheCaseAndPrefixAndIsKeptCanonical) {
    // The four spellings are upper case with 0X, no prefix, surrounding spaces, and a UTF-8
    // no-break space in front with a line separator behind. Trimming therefore has to cover
    // Unicode whitespace and not just ASCII. The explicit `std::string` on the first item gives
    // the braced list a single element type.
    for (std::string written : {std::string("0X7E1B162FD9B7D5D4DAF334E6A0271848BA603FBA7E798999E521D5979AC64CE4"),
                                kPinnedGenesis.substr(2), "  " + kPinnedGenesis + " ",
                                "\xc2\xa0" + kPinnedGenesis + "\xe2\x80\xa8"}) {
        auto f = reviewed();
        f.genesisHash = written;
        const auto r = assess(f);
        EXPECT_TRUE(r.participantSigningEnabled) << written;
        // The accepted value is the pinned spelling and not the one received, so later comparisons
        // can use plain string equality.
        EXPECT_EQ(r.acceptedGenesisHash, kPinnedGenesis) << written;
    }
}

TEST_F(Gate, LegacySpec8IsStructurallyCompatibleWithoutSigning) {
    const auto r = assess(fromFixture("spec8", 8));
    EXPECT_EQ(r.capability, Phase6bCapabilityLevel::phase6aParticipant);
    // Compatibility and signing are separate answers. A caller that treats `compatible` as
    // permission to sign would be wrong for this runtime.
    EXPECT_TRUE(r.compatible);
    EXPECT_FALSE(r.participantSigningEnabled);
    EXPECT_FALSE(r.driftDetected);
    EXPECT_EQ(r.explanation(),
              "Legacy spec 8 is structurally compatible only with the preserved Phase 6A market data. Signing remains "
              "disabled until an exact spec-8 metadata/WASM fingerprint and the persistent finalized lifecycle runner "
              "are reviewed for that runtime.");

    auto bare = fromFixture("spec8", 8);
    // A digest made only of whitespace, here a space and a no-break space, counts as missing and
    // is shown as `(empty)`. Clearing the storage version as well shows that both gaps are
    // reported together and that the first does not end the check.
    bare.metadataSha256 = " \xc2\xa0";
    bare.aiStorageVersion.reset();
    const auto missing = assess(bare);
    EXPECT_EQ(codes(missing), (std::vector<std::string>{"metadata_hash_missing", "ai_storage_version_missing"}));
    // Missing data on the legacy runtime blocks it but is not called drift.
    EXPECT_FALSE(missing.driftDetected);
    EXPECT_EQ(missing.issues[0].explanation(),
              "The legacy runtime metadata fingerprint is missing. Expected: a SHA-256 metadata fingerprint. Observed: "
              "(empty).");
}

TEST_F(Gate, VerdictTable) {
    struct Case {
        const char* name;
        std::function<void(NuvRuntimeFingerprint&)> change;
        std::vector<std::string> codes;
        // In these rows drift is true only when there is an issue, the spec name is `nuv` and the
        // spec version is 9 or higher. An older runtime or a differently named chain is
        // incompatible without having drifted.
        bool drift;
    };
    const std::vector<Case> cases = {
        {"spec 10", [](auto& f) { f.specVersion = 10; }, {"spec_version_unsupported"}, true},
        {"spec 7", [](auto& f) { f.specVersion = 7; }, {"spec_version_unsupported"}, false},
        {"other genesis at 9", [](auto& f) { f.genesisHash = "0x" + std::string(64, 'a'); }, {"genesis_hash_mismatch"}, true},
        {"other genesis at 8",
         [](auto& f) {
             // The same foreign genesis as in the previous row, now at spec 8. The issue code
             // stays the same while the drift flag turns off.
             f.genesisHash = "0x" + std::string(64, 'a');
             f.specVersion = 8;
         },
         {"genesis_hash_mismatch"},
         false},
        {"spec name", [](auto& f) { f.specName = "node"; }, {"spec_name_mismatch"}, false},
        {"transaction version", [](auto& f) { f.transactionVersion = 2; }, {"transaction_version_mismatch"}, true},
        {"metadata version", [](auto& f) { f.metadataVersion = 15; }, {"metadata_version_mismatch"}, true},
        {"no pallet", [](auto& f) { f.aiPallet.reset(); }, {"ai_pallet_missing"}, true},
        {"no pallet, other chain",
         [](auto& f) {
             // Three faults at once show that chain identity is reported before the pallet, and
             // that a different spec name suppresses drift even though the missing pallet alone
             // would raise it.
             f.aiPallet.reset();
             f.specName = "node";
             f.transactionVersion = 2;
         },
         {"spec_name_mismatch", "transaction_version_mismatch", "ai_pallet_missing"},
         false},
        {"pallet identity",
         [](auto& f) { f.aiPallet = pallet(approvedCalls(), approvedStorage(), "AiPredictions2", 13, "Ai"); },
         {"ai_pallet_name_mismatch", "ai_pallet_index_mismatch", "ai_storage_prefix_mismatch"},
         true},
        {"metadata digest", [](auto& f) { f.metadataSha256 = std::string(64, '0'); }, {"metadata_hash_mismatch"}, true},
        {"code digest", [](auto& f) { f.runtimeWasmSha256 = std::string(64, '0'); }, {"runtime_wasm_hash_mismatch"}, true},
        {"digests in upper case with 0x",
         [](auto& f) {
             // Observed digests are compared without regard to case or an 0x prefix, so this
             // spelling of the pinned value gives no issue.
             f.metadataSha256 = "0x17B0181402D259BE14B5D177A59484110C52401B1FCDED4C8990A4F5C75DC1CB";
         },
         {},
         false},
        {"storage version 2", [](auto& f) { f.aiStorageVersion = 2; }, {"ai_storage_version_mismatch"}, true},
        {"drifted metadata", [](auto& f) { f.aiPallet = fromFixture("spec9-drift", 9).aiPallet; },
         {"call_signature_set_model_submitter", "storage_signature_NextDisputeId"}, true},
        {"extra call and storage entry",
         [](auto& f) {
             // Additions are tolerated because the approved entries are what must be present and
             // equal. The metadata digest is left at its pinned value, so this row exercises the
             // signature comparison alone.
             auto calls = approvedCalls();
             calls.emplace_back("extra_call", 40, std::vector<RuntimeCallArgumentSignature>{});
             auto storage = approvedStorage();
             storage.emplace_back("Extra", RuntimeStorageModifier::optional, RuntimeStorageShape::plain,
                                  RuntimeTypeSignature(12, std::nullopt, "u64"));
             f.aiPallet = pallet(calls, storage);
         },
         {},
         false},
        {"call and storage entry missing",
         [](auto& f) {
             auto calls = approvedCalls();
             // Position 33 holds `claim_prediction_market_payout` and the last storage entry is
             // `PredictionTokenMarketAccounting`. Reordering or extending the approved lists
             // changes which entries are removed, and the expected codes below must follow.
             calls.erase(calls.begin() + 33);
             auto storage = approvedStorage();
             storage.pop_back();
             f.aiPallet = pallet(calls, storage);
         },
         {"missing_call_claim_prediction_market_payout", "missing_storage_PredictionTokenMarketAccounting"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh baseline, so changes don't accumulate.
        auto f = reviewed();
        c.change(f);
        const auto r = assess(f);
        EXPECT_EQ(codes(r), c.codes);
        EXPECT_EQ(r.driftDetected, c.drift);
        // Compatibility, signing and capability are all derived from an empty code list, which
        // works because the passing rows are at spec 9. A passing spec 8 row would be compatible
        // with signing off and could not use these expectations.
        EXPECT_EQ(r.compatible, c.codes.empty());
        EXPECT_EQ(r.participantSigningEnabled, c.codes.empty());
        EXPECT_EQ(r.capability, c.codes.empty() ? Phase6bCapabilityLevel::phase6bParticipant
                                                : Phase6bCapabilityLevel::unavailable);
    }
}

TEST_F(Gate, IssueTexts) {
    auto f = reviewed();
    f.specVersion = 10;
    auto r = assess(f);
    EXPECT_EQ(r.explanation(),
              "The runtime is newer than the reviewed wallet binding. Expected: 8 or 9. Observed: 10.");
    // Versions 7 and 10 share the code `spec_version_unsupported`, but the text tells a newer
    // runtime from one without a supported surface.
    f.specVersion = 7;
    EXPECT_EQ(assess(f).issues.at(0).message, "The runtime does not expose a supported Phase 6A or Phase 6B surface.");

    f = reviewed();
    // The observed hash is printed as received, upper case included, so the reader sees what the
    // node returned. With two issues the explanation joins their texts with a line break.
    f.genesisHash = "0xAB";
    f.aiPallet.reset();
    r = assess(f);
    EXPECT_EQ(r.explanation(),
              "The connected chain is not the reviewed NUV mainnet genesis. Expected: " + kPinnedGenesis +
                  ". Observed: 0xAB.\nThe AiPredictions pallet is absent from runtime metadata. Expected: AiPredictions. "
                  "Observed: (not present).");
    EXPECT_EQ(r.issues[1].kind, RuntimeCompatibilityIssueKind::palletIdentity);
    // A mismatched genesis leaves the accepted hash unset, so there is no value to bind later work
    // to.
    EXPECT_FALSE(r.acceptedGenesisHash);

    f = reviewed();
    // At spec 9 an absent storage version uses the changed-version text with `(unavailable)`,
    // whereas the legacy path has a separate code for a missing one.
    f.aiStorageVersion.reset();
    EXPECT_EQ(assess(f).issues.at(0).explanation(),
              "The AI Predictions pallet storage version changed. Expected: 3. Observed: (unavailable).");
    f = reviewed();
    // The metadata version is set first here, yet the spec name is reported first. The order
    // belongs to the gate and not to the fields that changed.
    f.metadataVersion = 15;
    f.specName = "nuv2";
    EXPECT_EQ(assess(f).explanation(),
              "The runtime spec name is not approved for NUV wallet signing. Expected: nuv. Observed: nuv2.\n"
              "The metadata compatibility version is not supported. Expected: V14. Observed: V15.");
    // `toText` gives the qualified enumerator name, while `label` gives wording for people.
    EXPECT_EQ(toText(Phase6bCapabilityLevel::unavailable), "Phase6bCapabilityLevel.unavailable");
    EXPECT_EQ(label(Phase6bCapabilityLevel::phase6bOperator), "Phase 6B operator mode");
    EXPECT_EQ(toText(RuntimeCompatibilityIssueKind::storageTypeSignature),
              "RuntimeCompatibilityIssueKind.storageTypeSignature");
}

// The public Substrate node's metadata: no AI-predictions pallet, and not
// the reviewed chain.
TEST_F(Gate, PublicSubstrateMetadataIsMissingThePallet) {
    // Built from nothing instead of the baseline, so the code digest and storage version stay
    // unset as well.
    NuvRuntimeFingerprint f;
    f.genesisHash = "0x" + std::string(64, '1');
    f.specName = "node";
    f.specVersion = 268;
    f.transactionVersion = 2;
    f.metadataVersion = 14;
    f.metadataSha256 = "c4be7d8571111ed538881ec902792191f382fb5af1f464265ba9b529ed297881";
    f.aiPallet = Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(test::substrateMetadata());
    const auto r = assess(f);
    // Neither spec version 268 nor the foreign metadata digest adds a code. On another chain the
    // version is not judged, and a missing pallet ends the list before the digests are compared.
    EXPECT_EQ(codes(r), (std::vector<std::string>{"spec_name_mismatch", "genesis_hash_mismatch",
                                                  "transaction_version_mismatch", "ai_pallet_missing"}));
    EXPECT_EQ(r.capability, Phase6bCapabilityLevel::unavailable);
    // The version is above 9, but a different spec name means this is another chain and not a
    // changed one.
    EXPECT_FALSE(r.driftDetected);
    EXPECT_EQ(r.issues.back().explanation(),
              "The AiPredictions pallet is absent from runtime metadata. Expected: AiPredictions. Observed: (not "
              "present).");
}

TEST_F(Gate, ChangedIndexAndArgumentsGiveTwoIssuesIndexFirst) {
    auto calls = approvedCalls();
    const auto& stake = calls[31];
    // `stake` refers to the element being replaced. The new signature is fully built from it
    // before the assignment overwrites it. The index moves from 31 to 45 and the last two
    // arguments trade places.
    calls[31] = RuntimeCallSignature(stake.name(), 45,
                                     {stake.arguments()[0], stake.arguments()[2], stake.arguments()[1]});
    auto f = reviewed();
    f.aiPallet = pallet(calls);
    const auto r = assess(f);
    ASSERT_EQ(r.issues.size(), 2u);
    EXPECT_EQ(r.issues[0].kind, RuntimeCompatibilityIssueKind::callIndex);
    EXPECT_EQ(r.issues[0].explanation(),
              "Call `stake_on_prediction_outcome_side` has an incompatible index. Expected: 31. Observed: 45.");
    EXPECT_EQ(r.issues[1].code, "call_signature_stake_on_prediction_outcome_side");
    // Both sides are compared in their described form, so the issue must carry the complete
    // approved and observed signatures and not only the part that differs.
    EXPECT_EQ(r.issues[1].expected, approvedCalls()[31].describe(true));
    EXPECT_EQ(r.issues[1].observed, calls[31].describe(true));
}

// Same calls and types under other portable ids: the market subset passes the
// legacy comparison, and spec 9 names every call and entry whose ids moved.
TEST_F(Gate, ShiftedTypeIdsPassSpec8AndFailSpec9PerSignature) {
    const auto shifted = fromFixture("shifted-type-ids", 9);
    const auto strict = assess(shifted);
    std::vector<std::string> expected;
    for (const auto& call : approvedCalls()) {
        // The expected codes are computed from the fixture instead of listed by hand. The lookup
        // result is dereferenced directly, so the fixture must contain each approved call, and the
        // same holds for storage below.
        if (!(*shifted.aiPallet->call(call.name()) == call)) expected.push_back("call_signature_" + call.name());
    }
    for (const auto& entry : approvedStorage()) {
        if (!(*shifted.aiPallet->storageEntry(entry.name()) == entry)) {
            expected.push_back("storage_signature_" + entry.name());
        }
    }
    // Guards against an empty result: if the fixture's ids stopped differing, the comparison below
    // could pass with nothing in it.
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(codes(strict), expected);
    EXPECT_TRUE(strict.driftDetected);

    auto legacy = shifted;
    // Only the version changes, so the same pallet passing here shows that the legacy comparison
    // does not depend on the portable type ids.
    legacy.specVersion = 8;
    EXPECT_EQ(assess(legacy).capability, Phase6bCapabilityLevel::phase6aParticipant);
}

TEST(PinnedRuntime, MarketSubsetsAndBuildDefaults) {
    const auto p = buildPinnedRuntimeIdentity();
    std::vector<int> indices;
    for (const auto& c : p->phase6aParticipantCalls()) indices.push_back(c.index());
    // The legacy market subset is exactly these three calls, in this order.
    EXPECT_EQ(indices, (std::vector<int>{31, 32, 33}));
    std::vector<std::string> names;
    for (const auto& s : p->phase6aParticipantStorage()) names.push_back(s.name());
    EXPECT_EQ(names, (std::vector<std::string>(std::begin(kPhase6aParticipantStorageNames),
                                               std::end(kPhase6aParticipantStorageNames))));
    EXPECT_EQ(p->approvedCalls.size(), 40u);
    EXPECT_EQ(p->approvedStorage.size(), 32u);

    // A copy is altered because the shared identity is used again for the next case. The first bad
    // value is caught by the gate's constructor, the second by calling `validate` directly.
    // Observed values may be spelled loosely, but pinned ones must already be canonical.
    auto bad = *p;
    bad.metadataSha256 = "0x" + kPinnedMetadata;
    EXPECT_THROW(Phase6bRuntimeCompatibility(std::make_shared<PinnedRuntimeIdentity>(bad)), ArgumentError);
    bad = *p;
    bad.genesisHash = kPinnedGenesis.substr(2);
    EXPECT_THROW(bad.validate(), ArgumentError);
}

}  // namespace

}  // namespace compatibility_test
