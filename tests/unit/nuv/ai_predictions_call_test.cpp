/*
 * Pins what a pallet call must yield: its exact SCALE bytes, its size hint, its JSON form, its
 * runtime name, its failure text, and its equality and hash. Expected bytes are written out by
 * hand or joined from small helpers, so a moved index, a reordered field or a changed integer
 * width shows up as a hex difference. Encodings begin with the variant's index byte, and the
 * fields follow in declaration order, integers little-endian. One test walks the whole variant at
 * compile time and holds it against a table of names ordered by index; the others build single
 * calls and compare them with literals or with each other.
 */
#include "base/errors.h"
#include "nuv/types/pallet_ai_predictions/pallet/call.h"
#include "unit/nuv/ai_predictions_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ai_predictions_call_test {

namespace {

using namespace nuv;
using namespace nuv::types::pallet_ai_predictions;
using namespace nuv::test::ai;
using nuv::scale::BigInt;
using nuv::scale::JsonValue;
using nuv::scale::test::sequence;
using nuv::scale::test::toHex;
using pallet::Call;

// These are the pallet-level bytes; RuntimeCall puts the pallet index 0x0c in
// front (e.g. stake becomes 0c 1f ..., 27 bytes).
TEST(AiPredictionsCall, BuiltCallsEncodeExactly) {
    // One NUVT is 10^18 smallest units, 0x0de0b6b3a7640000. As a 16-byte little-endian amount that
    // is 000064a7b3b6e00d and eight zero bytes, the tail of the first two hex strings below.
    const BigInt oneNuvt = nuvUnits(1);
    // The largest token id and amount that still encode. One more of either, pow2(64) or
    // pow2(128), is refused in OutOfRangeArgumentsAreRefusedWithoutWriting.
    const BigInt maxU64 = pow2(64) - 1;
    const BigInt maxU128 = pow2(128) - 1;
    struct Case {
        const char* label;
        Call call;
        // Reading 16 0100000000000000 04 0c 616263: index 22, token id 1 in eight bytes, outcome
        // 4, compact count, then the evidence. The count 3 is stored as 3 * 4 = 12 = 0x0c. For 64
        // bytes it needs the two-byte form, 64 * 4 + 1 = 257, written 01 01.
        std::string hex;
        // Integers stay BigInt so that 2^128 - 1 keeps its exact value. Enums appear by
        // capitalised name, and evidence as its byte values, not as text: "abc" is 97, 98, 99.
        // Empty evidence is an empty list rather than null.
        JsonValue json;
    };
    const Case cases[] = {
        {"stake no 7 1 NUVT", Call::StakeOnPredictionOutcomeSide{7, PredictionOutcomeSide::no, oneNuvt},
         "1f070000000000000001000064a7b3b6e00d0000000000000000",
         JsonValue::single("stake_on_prediction_outcome_side",
                           JsonValue::object({{"tokenId", BigInt(7)}, {"side", "No"}, {"amount", oneNuvt}}))},
        {"unstake no 7 1 NUVT", Call::UnstakeFromPredictionOutcomeSide{7, PredictionOutcomeSide::no, oneNuvt},
         "20070000000000000001000064a7b3b6e00d0000000000000000",
         JsonValue::single("unstake_from_prediction_outcome_side",
                           JsonValue::object({{"tokenId", BigInt(7)}, {"side", "No"}, {"amount", oneNuvt}}))},
        {"stake yes at the limits", Call::StakeOnPredictionOutcomeSide{maxU64, PredictionOutcomeSide::yes, maxU128},
         "1f" + repeat("ff", 8) + "00" + repeat("ff", 16),
         JsonValue::single("stake_on_prediction_outcome_side",
                           JsonValue::object({{"tokenId", maxU64}, {"side", "Yes"}, {"amount", maxU128}}))},
        {"stake of zero", Call::StakeOnPredictionOutcomeSide{0, PredictionOutcomeSide::yes, 0},
         "1f" + u64(0) + "00" + u128(0),
         JsonValue::single("stake_on_prediction_outcome_side",
                           JsonValue::object({{"tokenId", BigInt(0)}, {"side", "Yes"}, {"amount", BigInt(0)}}))},
        {"claim 5", Call::ClaimPredictionMarketPayout{5}, "210500000000000000",
         JsonValue::single("claim_prediction_market_payout", JsonValue::object({{"tokenId", BigInt(5)}}))},
        {"claim 2^32", Call::ClaimPredictionMarketPayout{pow2(32)}, "210000000001000000",
         JsonValue::single("claim_prediction_market_payout", JsonValue::object({{"tokenId", pow2(32)}}))},
        {"propose fraudulent abc",
         Call::ProposePredictionOutcome{1, SettlementOutcome::fraudulent, toBytes("abc")},
         "160100000000000000040c616263",
         JsonValue::single("propose_prediction_outcome",
                           JsonValue::object({{"tokenId", BigInt(1)},
                                              {"proposedOutcome", "Fraudulent"},
                                              {"evidenceUri", JsonValue::list({97, 98, 99})}}))},
        {"propose correct ab", Call::ProposePredictionOutcome{1, SettlementOutcome::correct, toBytes("ab")},
         "16010000000000000000086162",
         JsonValue::single("propose_prediction_outcome",
                           JsonValue::object({{"tokenId", BigInt(1)},
                                              {"proposedOutcome", "Correct"},
                                              {"evidenceUri", JsonValue::list({97, 98})}}))},
        {"propose without evidence", Call::ProposePredictionOutcome{1, SettlementOutcome::fraudulent, {}},
         "1601000000000000000400",
         JsonValue::single("propose_prediction_outcome",
                           JsonValue::object({{"tokenId", BigInt(1)},
                                              {"proposedOutcome", "Fraudulent"},
                                              {"evidenceUri", JsonValue::List{}}}))},
        {"finalize fraudulent abc",
         Call::AdminFinalizePredictionOutcome{1, SettlementOutcome::fraudulent, toBytes("abc")},
         "180100000000000000040c616263",
         JsonValue::single("admin_finalize_prediction_outcome",
                           JsonValue::object({{"tokenId", BigInt(1)},
                                              {"finalOutcome", "Fraudulent"},
                                              {"evidenceUri", JsonValue::list({97, 98, 99})}}))},
        {"finalize without evidence", Call::AdminFinalizePredictionOutcome{1, SettlementOutcome::fraudulent, {}},
         "1801000000000000000400",
         JsonValue::single("admin_finalize_prediction_outcome",
                           JsonValue::object({{"tokenId", BigInt(1)},
                                              {"finalOutcome", "Fraudulent"},
                                              {"evidenceUri", JsonValue::List{}}}))},
        {"finalize inconclusive, 64-byte evidence (two-byte count)",
         Call::AdminFinalizePredictionOutcome{2, SettlementOutcome::inconclusive, Bytes(64, 0x7a)},
         "18" + u64(2) + "02" + "0101" + repeat("7a", 64),
         JsonValue::single("admin_finalize_prediction_outcome",
                           JsonValue::object({{"tokenId", BigInt(2)},
                                              {"finalOutcome", "Inconclusive"},
                                              {"evidenceUri", JsonValue::bytes(Bytes(64, 0x7a))}}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes bytes = c.call.encode();
        EXPECT_EQ(hexOf(bytes), c.hex);
        // The hint must be the exact length here, not just an upper bound.
        EXPECT_EQ(c.call.sizeHint(), bytes.size());
        EXPECT_EQ(c.call.toJson(), c.json);
    }
}

// The fixed sizes are sums of the parts: a stake is 1 index byte + 8 for the id + 1 for the side +
// 16 for the amount = 26, and a claim is 1 + 8 = 9.
TEST(AiPredictionsCall, SizeHintsOfTheBuiltCalls) {
    EXPECT_EQ(Call(Call::StakeOnPredictionOutcomeSide{1, PredictionOutcomeSide::yes, 1}).sizeHint(), 26u);
    EXPECT_EQ(Call(Call::UnstakeFromPredictionOutcomeSide{1, PredictionOutcomeSide::no, 1}).sizeHint(), 26u);
    EXPECT_EQ(Call(Call::ClaimPredictionMarketPayout{1}).sizeHint(), 9u);
    // 1 + 8 + 1 + compact count + evidence, around the compact length steps.
    for (const std::size_t n : {0u, 1u, 63u, 64u, 16383u, 16384u}) {
        SCOPED_TRACE(n);
        // A compact count holds 6 bits in one byte, 14 bits in two and 30 bits in four, so the
        // form changes at 64 and at 16384. The lengths above sit on both sides of each step.
        const std::size_t countLength = n < 64 ? 1 : n < 16384 ? 2 : 4;
        const Call propose = Call::ProposePredictionOutcome{9, SettlementOutcome::cancelled, Bytes(n, 1)};
        const Call finalize = Call::AdminFinalizePredictionOutcome{9, SettlementOutcome::correct, Bytes(n, 2)};
        // With n = 63 this is 10 + 1 + 63 = 74, and with n = 64 it is 10 + 2 + 64 = 76: one more
        // evidence byte adds two to the total at the step.
        EXPECT_EQ(propose.sizeHint(), 10 + countLength + n);
        EXPECT_EQ(propose.encode().size(), propose.sizeHint());
        EXPECT_EQ(finalize.sizeHint(), 10 + countLength + n);
        EXPECT_EQ(finalize.encode().size(), finalize.sizeHint());
    }
}

TEST(AiPredictionsCall, CallsWithAnEncodingButNoBuilder) {
    // A submitter has to be exactly 32 bytes; one of 31 is refused further down.
    const Bytes submitter = sequence(32, 0x10);
    struct Case {
        Call call;
        std::string hex;
    };
    // The optional submitter is led by a flag byte: 00 for none with nothing after it, 01 followed
    // by the 32 raw bytes with no count. That gives 1 + 8 + 1 = 10 bytes without a submitter and
    // 42 with one.
    const Case cases[] = {
        {Call::FinalizePredictionOutcomeAfterDisputeWindow{3}, "19" + u64(3)},
        {Call::ApproveModel{4}, "24" + u64(4)},
        {Call::SuspendModel{4}, "25" + u64(4)},
        {Call::RejectModel{pow2(64) - 1}, "26" + repeat("ff", 8)},
        {Call::SetModelSubmitter{4, std::nullopt}, "27" + u64(4) + "00"},
        {Call::SetModelSubmitter{4, submitter}, "27" + u64(4) + "01" + hexOf(submitter)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes bytes = c.call.encode();
        EXPECT_EQ(hexOf(bytes), c.hex);
        EXPECT_EQ(c.call.sizeHint(), bytes.size());
    }
    EXPECT_EQ(Call(Call::SetModelSubmitter{4, std::nullopt}).sizeHint(), 10u);
    EXPECT_EQ(Call(Call::SetModelSubmitter{4, submitter}).sizeHint(), 42u);
}

// Index and runtime name of every variant, in index order.
constexpr std::array<std::string_view, 40> kRuntimeNames = {
    "register_model",
    "update_model",
    "submit_prediction",
    "validate_prediction",
    "close_prediction",
    "authorize_validator",
    "remove_validator",
    "set_tokenization_config",
    "tokenize_prediction",
    "approve_prediction_token_transfer",
    "revoke_prediction_token_approval",
    "transfer_prediction_token",
    "freeze_prediction_token",
    "unfreeze_prediction_token",
    "burn_prediction_token",
    "update_prediction_token_metadata",
    "set_staking_config",
    "stake_on_prediction_token",
    "unstake_prediction_token",
    "lock_prediction_token_stake",
    "release_prediction_token_stake",
    "set_settlement_config",
    "propose_prediction_outcome",
    "dispute_prediction_outcome",
    "admin_finalize_prediction_outcome",
    "finalize_prediction_outcome_after_dispute_window",
    "cancel_prediction_settlement",
    "set_settlement_economics_config",
    "claim_prediction_token_settlement",
    "resolve_prediction_dispute_bond",
    "set_market_economics_config",
    "stake_on_prediction_outcome_side",
    "unstake_from_prediction_outcome_side",
    "claim_prediction_market_payout",
    "set_market_fee_config",
    "set_model_onboarding_config",
    "approve_model",
    "suspend_model",
    "reject_model",
    "set_model_submitter",
};

TEST(AiPredictionsCall, EveryVariantHasItsIndexAndRuntimeName) {
    using Alternatives = Call::Variant;
    // Fatal on purpose: the checks below use the variant's indexes to look into tables of 40
    // entries, so a different number of alternatives would make the rest meaningless.
    ASSERT_EQ(std::variant_size_v<Alternatives>, kRuntimeNames.size());
    // The ten variants with fields; every other one is a placeholder.
    constexpr std::array<int, 10> encodable = {22, 24, 25, 31, 32, 33, 36, 37, 38, 39};
    // Marks the indexes met. With 40 alternatives, each index below 40 and all 40 marks set at the
    // end, no two alternatives can share an index.
    std::array<bool, 40> seen{};
    int placeholders = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using V = std::variant_alternative_t<I, Alternatives>;
                SCOPED_TRACE(V::className);
                // Guards the array accesses below. A failure leaves only this inner lambda, so the
                // remaining alternatives are still checked.
                ASSERT_LT(V::variantIndex, kRuntimeNames.size());
                seen[V::variantIndex] = true;
                // Judged by the list above and not by the type, so giving a placeholder its fields
                // means adding its index there and lowering the expected placeholder count.
                const bool hasFields =
                    std::find(encodable.begin(), encodable.end(), V::variantIndex) != encodable.end();
                EXPECT_EQ(V::placeholder, !hasFields);
                placeholders += V::placeholder ? 1 : 0;
                EXPECT_EQ(V::variantName, kRuntimeNames[V::variantIndex]);
                const Call call = V{};
                // Asks the same name through the built Call, which must choose it from the
                // alternative it holds at run time.
                EXPECT_EQ(call.variantName(), kRuntimeNames[V::variantIndex]);
                // Only placeholders refuse to encode, so alternatives with fields skip this
                // branch. Placeholders can still be named and turned into JSON, where null stands
                // in place of the fields.
                if constexpr (V::placeholder) {
                    EXPECT_EQ(call.toJson(), JsonValue::single(std::string(V::variantName), nullptr));
                    // The failure text quotes className twice, while the JSON key above uses the
                    // runtime name.
                    const std::string expected = "Call: Unsupported \"Call." + std::string(V::className) +
                                                 "\" of type \"" + std::string(V::className) + "\"";
                    EXPECT_EQ(failureText([&] { call.encode(); }), expected);
                    // A size hint must fail just as encoding does; returning a number would
                    // promise bytes that cannot be produced.
                    EXPECT_EQ(failureText([&] { call.sizeHint(); }), expected);
                    scale::Output out;
                    EXPECT_THROW(call.encodeTo(out), ArgumentError);
                    // The refusal has to come before the index byte is written, or the caller's
                    // output would hold the start of a call.
                    EXPECT_TRUE(out.bytes().empty());
                }
            }(),
            ...);
    }(std::make_index_sequence<std::variant_size_v<Alternatives>>{});
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "no variant with index " << i;

    // 40 alternatives less the 10 with fields.
    EXPECT_EQ(placeholders, 30);
}

TEST(AiPredictionsCall, OutOfRangeArgumentsAreRefusedWithoutWriting) {
    // Each case has one value just outside its range: side 2 follows yes = 0 and no = 1, and
    // outcome 5 follows fraudulent = 4. Building these calls must not throw, as no expectation
    // surrounds the table; the ranges are enforced on encoding.
    const Call cases[] = {
        Call::ClaimPredictionMarketPayout{pow2(64)},
        Call::ClaimPredictionMarketPayout{-1},
        Call::StakeOnPredictionOutcomeSide{1, PredictionOutcomeSide::yes, pow2(128)},
        Call::UnstakeFromPredictionOutcomeSide{1, PredictionOutcomeSide::no, -1},
        Call::StakeOnPredictionOutcomeSide{1, static_cast<PredictionOutcomeSide>(2), 1},
        Call::ProposePredictionOutcome{1, static_cast<SettlementOutcome>(5), {}},
        Call::SetModelSubmitter{1, Bytes(31, 0)},
    };
    for (const auto& call : cases) {
        SCOPED_TRACE(call.variantName());
        scale::Output out;
        // A byte already in the output shows that a refused call neither appends to nor clears
        // what was there. It matters most for a bad amount, the last field: writing field by field
        // would leave ten bytes behind before the failure.
        out.pushByte(0x0c);
        EXPECT_THROW(call.encodeTo(out), ArgumentError);
        EXPECT_EQ(out.bytes(), Bytes{0x0c});
        EXPECT_THROW(call.encode(), ArgumentError);
    }
}

TEST(AiPredictionsCall, EqualityAndHash) {
    const Call a = Call::StakeOnPredictionOutcomeSide{7, PredictionOutcomeSide::yes, nuvUnits(2)};
    // The same amount reached by another sum, to show that calls compare by value.
    const Call b = Call::StakeOnPredictionOutcomeSide{BigInt(7), PredictionOutcomeSide::yes, nuvUnits(1) * 2};
    EXPECT_EQ(a, b);
    // Equal calls must hash alike. Nothing here demands that unequal calls hash differently, since
    // collisions are allowed.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.encode(), b.encode());
    EXPECT_NE(a, Call(Call::StakeOnPredictionOutcomeSide{7, PredictionOutcomeSide::no, nuvUnits(2)}));
    // Same fields under another call are another call.
    EXPECT_NE(a, Call(Call::UnstakeFromPredictionOutcomeSide{7, PredictionOutcomeSide::yes, nuvUnits(2)}));

    const Call p1 = Call::ProposePredictionOutcome{1, SettlementOutcome::correct, toBytes("uri")};
    const Call p2 = Call::ProposePredictionOutcome{1, SettlementOutcome::correct, Bytes{'u', 'r', 'i'}};
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p1.hash(), p2.hash());
    // Both calls carry the same id, outcome and evidence, so only the alternative held tells them
    // apart.
    EXPECT_NE(p1, Call(Call::AdminFinalizePredictionOutcome{1, SettlementOutcome::correct, toBytes("uri")}));
    // Differs in the last evidence byte alone, so comparing lengths or a prefix would not be
    // enough.
    EXPECT_NE(p1, Call(Call::ProposePredictionOutcome{1, SettlementOutcome::correct, toBytes("urj")}));
    EXPECT_EQ(Call(Call::RegisterModel{}), Call(Call::RegisterModel{}));
}

}  // namespace

}  // namespace ai_predictions_call_test
