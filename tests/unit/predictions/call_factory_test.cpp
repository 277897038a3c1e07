// Call intents: their bytes against the bindings' encodings, their summary,
// and the checks made before an intent exists.

#include "predictions/call_factory.h"
#include "predictions/input_validation.h"

#include "platform/crypto/hex.h"
#include "support/fake_rpc_client.h"

#include <gtest/gtest.h>

namespace call_factory_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using nuv::test::FakeRpcClient;
using Side = Phase6bCallFactory::Side;
using Outcome = Phase6bCallFactory::Outcome;

// This is 10^18, or 0x0de0b6b3a7640000, which appears in the expected stake bytes in reverse order
// as 000064a7b3b6e00d.
const BigInt kUnit("1000000000000000000");

std::string hexOf(const Bytes& bytes) {
    return crypto::toHex(bytes);
}

// txs refers into api, so api has to be declared before it. Tests encode through txs directly to
// get the bytes that the factory's intent must equal.
class CallFactoryTest : public ::testing::Test {
protected:
    FakeRpcClient rpc;
    const Nuv api{rpc};
    const Phase6bCallFactory factory{api};
    const pallets::ai_predictions::Txs& txs = api.extrinsics.aiPredictions;
};

// The bytes are checked twice. The literal pins the wire layout itself, and the comparison with
// txs shows that the factory passes its arguments on unchanged; either check alone could miss a
// mistake in the other part.
TEST_F(CallFactoryTest, StakeBytesAndSummary) {
    const Phase6bCallIntent intent = factory.stake(7, Side::yes, kUnit);
    EXPECT_EQ(intent.callPath(), "AiPredictions.stake_on_prediction_outcome_side");
    EXPECT_EQ(intent.callIndex(), 31);
    // 12, 31, token id (8 bytes LE), side Yes (0), amount (16 bytes LE)
    EXPECT_EQ(hexOf(intent.encodedCall()), "0x0c1f" "0700000000000000" "00" "000064a7b3b6e00d0000000000000000");
    EXPECT_EQ(intent.encodedCall(), txs.stakeOnPredictionOutcomeSide(7, Side::yes, kUnit).encode());
    // Ids and amounts are written as text, so 10^18 keeps all its digits even in a JSON reader
    // that stores numbers as doubles.
    EXPECT_EQ(intent.publicArguments().dump(), R"({"token_id":"7","side":"Yes","amount":"1000000000000000000"})");
    EXPECT_EQ(intent.audience(), Phase6bActionAudience::participant);
    EXPECT_EQ(intent.expectedAuthorization(), "Any funded signed account while the market is open.");
    EXPECT_EQ(intent.confirmation(), std::nullopt);
}

// The largest u64 and u128 fill their fields with ff, eight bytes for the token and sixteen for
// the amount, so a field of the wrong width would show at once.
TEST_F(CallFactoryTest, UnstakeAndClaim) {
    const BigInt big("340282366920938463463374607431768211455");  // u128 max
    const Phase6bCallIntent unstake = factory.unstake(BigInt("18446744073709551615"), Side::no, big);
    EXPECT_EQ(unstake.callPath(), "AiPredictions.unstake_from_prediction_outcome_side");
    EXPECT_EQ(hexOf(unstake.encodedCall()), "0x0c20" "ffffffffffffffff" "01" "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(unstake.encodedCall(),
              txs.unstakeFromPredictionOutcomeSide(BigInt("18446744073709551615"), Side::no, big).encode());
    EXPECT_EQ(unstake.publicArguments().dump(),
              R"({"token_id":"18446744073709551615","side":"No","amount":"340282366920938463463374607431768211455"})");
    EXPECT_EQ(unstake.expectedAuthorization(), "Position owner while chain market config permits unstaking.");
    EXPECT_EQ(unstake.audience(), Phase6bActionAudience::participant);
    EXPECT_EQ(unstake.confirmation(), std::nullopt);

    const Phase6bCallIntent claim = factory.claim(2);
    EXPECT_EQ(claim.callPath(), "AiPredictions.claim_prediction_market_payout");
    // The call index 33 is 0x21, followed by token 2 with its lowest byte first.
    EXPECT_EQ(hexOf(claim.encodedCall()), "0x0c210200000000000000");
    EXPECT_EQ(claim.encodedCall(), txs.claimPredictionMarketPayout(2).encode());
    EXPECT_EQ(claim.publicArguments().dump(), R"({"token_id":"2"})");
    EXPECT_EQ(claim.expectedAuthorization(), "Winning position owner with an unclaimed payout.");
    EXPECT_EQ(claim.confirmation(), std::nullopt);
}

TEST_F(CallFactoryTest, SettlementCallsShowEvidenceAsTextOrHex) {
    const Phase6bCallIntent propose = factory.proposeOutcome(3, Outcome::inconclusive, toBytes("ipfs://bafy-e"));
    EXPECT_EQ(propose.callPath(), "AiPredictions.propose_prediction_outcome");
    EXPECT_EQ(propose.encodedCall(), txs.proposePredictionOutcome(3, Outcome::inconclusive, toBytes("ipfs://bafy-e")).encode());
    EXPECT_EQ(propose.publicArguments().dump(),
              R"({"token_id":"3","proposed_outcome":"Inconclusive","evidence_uri":"ipfs://bafy-e"})");
    EXPECT_EQ(propose.audience(), Phase6bActionAudience::testingOperator);
    EXPECT_EQ(propose.expectedAuthorization(), "Authorized settlement proposer.");
    // Settlement calls carry a sentence to confirm, whereas staking, unstaking and claiming leave
    // it empty.
    EXPECT_EQ(propose.confirmation(), "I understand this proposes a live market settlement outcome.");

    // The line break is not printable, so the whole reference is shown as hex and not just that
    // one character. The encoded call still holds the original bytes.
    const Phase6bCallIntent finalize = factory.adminFinalizeOutcome(3, Outcome::fraudulent, toBytes("line\nbreak"));
    EXPECT_EQ(finalize.callIndex(), 24);
    EXPECT_EQ(finalize.encodedCall()[1], 24);
    EXPECT_EQ(finalize.publicArguments().dump(),
              R"({"token_id":"3","final_outcome":"Fraudulent","evidence_uri":"0x6c696e650a627265616b"})");
    EXPECT_EQ(finalize.audience(), Phase6bActionAudience::governance);
    EXPECT_EQ(finalize.expectedAuthorization(),
              "Privileged settlement administration origin; the chain is authoritative.");
    EXPECT_EQ(finalize.confirmation(), "I understand this finalizes live settlement governance state.");

    // Space and tilde are kept as text and 0x7f is not. The accented letter is two bytes above
    // ASCII, which turns the whole word into hex. Empty input stays empty and does not become a
    // bare 0x.
    EXPECT_EQ(detail::textOrHex(toBytes("a b~")), "a b~");
    EXPECT_EQ(detail::textOrHex(Bytes{0x41, 0x7f}), "0x417f");
    EXPECT_EQ(detail::textOrHex(toBytes("caf\xc3\xa9")), "0x636166c3a9");
    EXPECT_EQ(detail::textOrHex({}), "");

    // Evidence is checked before an intent is built, and the exception names the field so that the
    // message can be tied to its input.
    try {
        factory.proposeOutcome(3, Outcome::correct, toBytes("my password is hunter2"));
        ADD_FAILURE() << "no error";
    } catch (const Phase6bValidationException& e) {
        EXPECT_EQ(e.field(), "Evidence reference");
    }
    EXPECT_THROW(factory.adminFinalizeOutcome(3, Outcome::correct, {}), Phase6bValidationException);
}

// The limits are one past u64 for a token, one past u128 for an amount, and anything below zero.
// BigInt parameters let such values arrive intact, so they are refused instead of wrapping to a
// valid number.
TEST_F(CallFactoryTest, OutOfRangeInputNeverReachesTheEncoder) {
    EXPECT_THROW(factory.stake(BigInt("18446744073709551616"), Side::yes, 1), RangeError);
    EXPECT_THROW(factory.stake(-1, Side::yes, 1), RangeError);
    EXPECT_THROW(factory.unstake(1, Side::yes, BigInt("340282366920938463463374607431768211456")), RangeError);
    EXPECT_THROW(factory.unstake(1, Side::yes, -1), RangeError);
    EXPECT_THROW(factory.claim(BigInt("18446744073709551616")), RangeError);
}

TEST_F(CallFactoryTest, AMismatchedBindingNeverBecomesAnIntent) {
    // Builds an intent that claims to be the stake call at index 31 around whatever call it is
    // given. It returns the error text, or "no error" if the constructor accepts the pair.
    const auto mismatch = [](const Phase6bCallIntent::RuntimeCall& call) {
        try {
            Phase6bCallIntent("stake_on_prediction_outcome_side", 31, call, Json::object(),
                              Phase6bActionAudience::participant, "x", std::nullopt);
        } catch (const StateError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const std::string message =
        "Generated binding mismatch for AiPredictions.stake_on_prediction_outcome_side: expected pallet/call [12, 31].";
    // Here the pallet is wrong, and in the next case only the call index is. Both give the same
    // message, which states what was expected and not what was found.
    EXPECT_EQ(mismatch(api.extrinsics.balances.transferAllowDeath(types::sp_runtime::MultiAddress::Id{Bytes(32, 1)}, 1)),
              message);
    EXPECT_EQ(mismatch(txs.claimPredictionMarketPayout(1)), message);  // pallet 12, call 33
    // The side and amount play no part in the check: the pallet and call index match, so the
    // intent is accepted.
    EXPECT_EQ(mismatch(txs.stakeOnPredictionOutcomeSide(1, Side::no, 1)), "no error");
    EXPECT_EQ(audienceText(Phase6bActionAudience::testingOperator), "Phase6bActionAudience.testingOperator");
}

}  // namespace

}  // namespace call_factory_test
