// The API root: construction, registry, constants, call builders, and the
// AI-predictions and System readers that the engine and the activity scan
// rely on.

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <string>

namespace nuv_root_test {

namespace {

using namespace nuv;
using nuv::rpc::Json;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
namespace ai = nuv::types::pallet_ai_predictions;
using types::sp_runtime::MultiAddress;

std::string hexOf(ByteView bytes) { return crypto::toHex(bytes); }
// 10^18, which as a compact is the prefix 13 followed by the eight little-endian bytes
// 000064a7b3b6e00d seen in the cases below.
const scale::BigInt kOneNuvt("1000000000000000000");

// The inner scope ends before the call list is checked, so building the root, reading its fields
// and destroying it are all covered. The client addresses match the local rpc object, which means
// the API refers to the caller's client and that client has to outlive it.
TEST(NuvRoot, IsBuiltWithoutSendingAnything) {
    FakeRpcClient rpc;
    {
        const Nuv api(rpc);
        EXPECT_EQ(api.registry.extrinsicVersion, 4);
        EXPECT_EQ(scale::toDecimal(api.constants.balances.existentialDeposit), "100000000000000");
        EXPECT_EQ(api.rpc.state.client(), &rpc);
        EXPECT_EQ(api.rpc.system.client(), &rpc);
    }
    EXPECT_TRUE(rpc.calls().empty());
}

// Changing a returned list must not alter what the next call returns, hence the clear and the
// push_back between the reads. The order matters too: the first list matches era, nonce and tip in
// the payload, and the second matches spec version, transaction version, genesis hash and birth
// block hash. CheckMortality is in both because it contributes the era bytes and the birth block
// hash.
TEST(NuvRoot, RegistryListsAreFixedAndNewOnEveryCall) {
    const Registry registry;
    const std::vector<std::string> types{"CheckMortality", "CheckNonce", "ChargeTransactionPayment"};
    const std::vector<std::string> extra{"CheckSpecVersion", "CheckTxVersion", "CheckGenesis", "CheckMortality"};
    auto first = registry.getSignedExtensionTypes();
    EXPECT_EQ(first, types);
    first.clear();
    auto firstExtra = registry.getSignedExtensionExtra();
    EXPECT_EQ(firstExtra, extra);
    firstExtra.push_back("CheckMetadataHash");
    EXPECT_EQ(registry.getSignedExtensionTypes(), types);
    EXPECT_EQ(registry.getSignedExtensionExtra(), extra);
}

TEST(CallBuilders, EncodeAsTheRuntimeExpects) {
    FakeRpcClient rpc;
    const Nuv api(rpc);
    const Bytes id(32, 0x5a);
    // Drops the leading 0x so that the id can be placed in the middle of a longer hex string.
    const std::string idHex = hexOf(id).substr(2);
    const auto& ex = api.extrinsics;
    struct Case {
        const char* label;
        types::nuv_runtime::RuntimeCall call;
        std::string hex;
    };
    // Each call starts with a pallet byte and a call byte. Balances and staking amounts are
    // compacts, so bond(1) carries 04, followed by a 00 the builder adds on its own. The
    // prediction calls use fixed widths instead: id 7 is eight little-endian bytes and an amount
    // is sixteen. Lists and byte strings start with a compact count, so two nominees give 08, the
    // text ab gives 086162 and an empty string gives 00.
    const Case cases[] = {
        {"transfer", ex.balances.transferAllowDeath(MultiAddress::Id{id}, kOneNuvt),
         "0x020000" + idHex + "13000064a7b3b6e00d"},
        {"bond", ex.staking.bond(1), "0x0a000400"},
        {"bond extra", ex.staking.bondExtra(kOneNuvt), "0x0a0113000064a7b3b6e00d"},
        {"unbond", ex.staking.unbond(1), "0x0a0204"},
        {"nominate", ex.staking.nominate({MultiAddress::Id{id}, MultiAddress::Id{id}}),
         "0x0a050800" + idHex + "00" + idHex},
        {"stake", ex.aiPredictions.stakeOnPredictionOutcomeSide(7, ai::PredictionOutcomeSide::no, kOneNuvt),
         "0x0c1f070000000000000001000064a7b3b6e00d0000000000000000"},
        {"unstake", ex.aiPredictions.unstakeFromPredictionOutcomeSide(7, ai::PredictionOutcomeSide::yes, 0),
         "0x0c20070000000000000000" + std::string(32, '0')},
        {"claim", ex.aiPredictions.claimPredictionMarketPayout(5), "0x0c210500000000000000"},
        {"propose", ex.aiPredictions.proposePredictionOutcome(1, ai::SettlementOutcome::correct, toBytes("ab")),
         "0x0c16010000000000000000086162"},
        {"finalize", ex.aiPredictions.adminFinalizePredictionOutcome(1, ai::SettlementOutcome::fraudulent, {}),
         "0x0c1801000000000000000400"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexOf(c.call.encode()), c.hex) << c.label;
    }
    // The builders check nothing; encoding refuses an id that is not 32 bytes.
    EXPECT_THROW(ex.balances.transferAllowDeath(MultiAddress::Id{Bytes(20, 1)}, 1).encode(), ArgumentError);
}

// ---- AI-predictions readers ---------------------------------------------------

TEST(AiPredictionsReaders, AbsentValuesGiveTheTableDefaults) {
    // A null reply stands for a storage item with no value. What a reader then returns depends on
    // the item: zero for counters, an empty optional for records, an empty list, false for flags,
    // or a filled-in default for the config structs.
    FakeRpcClient rpc;
    rpc.scriptAlways("state_getStorage", [](const Json&) { return FakeReply::result(nullptr); });
    const Nuv api(rpc);
    const auto& q = api.queries.aiPredictions;
    const Bytes account(32, 3);
    const Bytes at(32, 9);

    EXPECT_EQ(runTask(q.nextModelId()), 0);
    EXPECT_EQ(runTask(q.nextPredictionId()), 0);
    EXPECT_EQ(runTask(q.nextPredictionTokenId()), 0);
    // The one read in this test that passes a block hash; the parameter checks at the end find it
    // as call 3.
    EXPECT_FALSE(runTask(q.models(1, at)).has_value());
    EXPECT_FALSE(runTask(q.predictions(1)).has_value());
    EXPECT_FALSE(runTask(q.modelStatsById(1)).has_value());
    EXPECT_FALSE(runTask(q.modelGovernanceById(1)).has_value());
    EXPECT_TRUE(runTask(q.predictionIdsByModel(1)).empty());
    EXPECT_EQ(runTask(q.activePredictionCountByModel(1)), 0u);
    EXPECT_FALSE(runTask(q.authorizedValidators(account)));
    EXPECT_FALSE(runTask(q.predictionTokens(1)).has_value());
    EXPECT_FALSE(runTask(q.predictionTokenByPrediction(1)).has_value());
    EXPECT_FALSE(runTask(q.predictionTokenSettlements(1)).has_value());
    EXPECT_FALSE(runTask(q.predictionTokenSideStakes(1, account)).has_value());
    EXPECT_EQ(runTask(q.predictionTokenSideTotals(1, ai::PredictionOutcomeSide::no)), 0);
    EXPECT_FALSE(runTask(q.predictionTokenSidePayoutClaims(1, account)).has_value());
    EXPECT_FALSE(runTask(q.predictionTokenMarketLocked(1)));

    const auto accounting = runTask(q.predictionTokenMarketAccounting(1));
    // The five amounts are added so that one comparison covers them, which relies on none of them
    // being negative.
    EXPECT_EQ(accounting.feesCollected + accounting.remaindersCollected + accounting.totalPaid +
                  accounting.totalRefunded + accounting.totalSlashed,
              0);

    // An absent config is not the same as a zeroed one: several switches default to on here and
    // the limit is 32. A reader that returned an all-zero struct would report registration,
    // submission and market creation as disabled.
    const auto onboarding = runTask(q.modelOnboardingConfig());
    EXPECT_TRUE(onboarding.modelRegistrationEnabled);
    EXPECT_TRUE(onboarding.predictionSubmissionEnabled);
    EXPECT_TRUE(onboarding.marketCreationEnabled);
    EXPECT_FALSE(onboarding.publicModelRegistrationEnabled);
    EXPECT_TRUE(onboarding.requireModelApproval);
    EXPECT_EQ(onboarding.maxActivePredictionsPerModel, 32u);

    const auto tokenization = runTask(q.tokenizationConfig());
    EXPECT_FALSE(tokenization.tokenizationEnabled);
    EXPECT_FALSE(tokenization.transfersEnabled);
    const auto staking = runTask(q.stakingConfig());
    EXPECT_FALSE(staking.stakingEnabled);
    EXPECT_EQ(staking.minStake, 0);
    const auto settlement = runTask(q.settlementConfig());
    EXPECT_FALSE(settlement.settlementEnabled);
    EXPECT_EQ(settlement.disputeWindowBlocks, 0u);
    EXPECT_EQ(settlement.minDisputeBond, 0);
    const auto economics = runTask(q.settlementEconomicsConfig());
    EXPECT_FALSE(economics.economicsEnabled);
    EXPECT_FALSE(economics.slashIncorrect);
    EXPECT_FALSE(economics.slashFraudulent);
    // The defaults are mixed here as well: the market itself is off, while unstaking before
    // settlement and the treasury are on.
    const auto market = runTask(q.predictionMarketEconomicsConfig());
    EXPECT_FALSE(market.marketEnabled);
    EXPECT_TRUE(market.allowUnstakeBeforeSettlement);
    EXPECT_FALSE(market.feesEnabled);
    EXPECT_EQ(market.feeBps, 0);
    EXPECT_TRUE(market.treasuryEnabled);

    // Readers without a block hash send one parameter, with one two.
    const auto calls = rpc.callsOf("state_getStorage");
    // The indices below follow the order of the reads above, with one request per read, so a
    // reader inserted before predictions(1) shifts them. The assertion makes sure that index 4
    // exists before it is used.
    ASSERT_GT(calls.size(), 4u);
    EXPECT_EQ(calls[0].params.size(), 1u);                  // nextModelId
    EXPECT_EQ(calls[3].params, Json::array({hexOf(pallets::ai_predictions::items().models.key(1)), hexOf(at)}));
    EXPECT_EQ(calls[4].params.size(), 1u);                  // predictions(1)
}

// Results have to line up with the ids asked for, not with the order of the reply. The node's
// answer lists keys 2, 1, 0, so a reader that copied it straight through would swap models 0 and
// 2.
TEST(AiPredictionsReaders, MultiModelsGiveOneElementPerIdMatchedByKey) {
    FakeRpcClient rpc;
    const Nuv api(rpc);
    const auto& item = pallets::ai_predictions::items().models;
    const ai::AiModel model0{.owner = Bytes(32, 1), .modelHash = toBytes("h0"), .metadataUri = {}, .registeredAt = 3,
                             .updatedAt = std::nullopt, .active = true};
    // Differs from model0 just in registeredAt, which is enough for the comparisons below to
    // notice the two being exchanged.
    ai::AiModel model2 = model0;
    model2.registeredAt = 9;
    // Reported out of order, model 1 without a value.
    rpc.script("state_queryStorageAt",
               FakeReply::result(Json::array({Json{{"block", hexOf(Bytes(32, 7))},
                                                   {"changes", Json::array({
                                                                   Json::array({hexOf(item.key(2)), hexOf(model2.encode())}),
                                                                   Json::array({hexOf(item.key(1)), nullptr}),
                                                                   Json::array({hexOf(item.key(0)), hexOf(model0.encode())}),
                                                               })}}})));
    const auto models = runTask(api.queries.aiPredictions.multiModels({0, 1, 2}));
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0], model0);
    // A key reported with null keeps its place as an empty optional, so the models behind it do
    // not move up.
    EXPECT_FALSE(models[1].has_value());
    EXPECT_EQ(models[2], model2);
    EXPECT_EQ(rpc.calls()[0].params.size(), 1u);  // the key list only: latest block

    rpc.script("state_queryStorageAt", FakeReply::result(Json::array()));
    // A reply without any change set gives an empty list, not two empty optionals. Callers have to
    // check the size before they index the result by position.
    EXPECT_TRUE(runTask(api.queries.aiPredictions.multiPredictions({0, 1})).empty());

    // One undecodable value fails the whole read.
    rpc.script("state_queryStorageAt",
               FakeReply::result(Json::array({Json{{"block", hexOf(Bytes(32, 7))},
                                                   {"changes", Json::array({Json::array({hexOf(
                                                       pallets::ai_predictions::items().predictionTokens.key(0)),
                                                       "0x01"})})}}})));
    // The single byte 01 is too short for a prediction token, and the failure reaches the caller
    // as an exception instead of turning into an empty optional that would look like an absent
    // token.
    EXPECT_THROW(runTask(api.queries.aiPredictions.multiPredictionTokens({0})), InputExhaustedError);
}

// The bad byte sits inside a larger record, yet the message names the enum that refused it,
// ModelStatus, and gives the index in decimal. This is the same form the dispatch error tests
// expect.
TEST(AiPredictionsReaders, EnumByteOutsideItsTableFailsWithTheEnumsMessage) {
    FakeRpcClient rpc;
    const Nuv api(rpc);
    // ModelGovernance: status byte 9 does not exist.
    rpc.script("state_getStorage", FakeReply::result("0x09000a000000"));
    try {
        runTask(api.queries.aiPredictions.modelGovernanceById(1));
        // Reached only if the read returns normally, so a silently accepted status byte fails the
        // test too.
        ADD_FAILURE() << "decoded";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "ModelStatus: Invalid variant index: \"9\"");
    }
}

// ---- System events ------------------------------------------------------------

TEST(SystemEvents, EmptyListAndAnUnknownPalletFailingTheWholeList) {
    FakeRpcClient rpc;
    const Nuv api(rpc);
    const Bytes at(32, 4);
    rpc.script("state_getStorage", FakeReply::result("0x00"));
    // The byte 00 is a compact count of zero, so this is a stored list with no records in it, as
    // opposed to an absent value.
    EXPECT_TRUE(runTask(api.queries.system.events(at)).empty());

    // One record: phase ApplyExtrinsic(0), pallet index 1 (Timestamp has no events).
    rpc.script("state_getStorage", FakeReply::result("0x04" "0000000000" "0100" "00"));
    // In the reply, 04 is a compact count of one, five zero bytes are the phase with its extrinsic
    // index, 0100 is pallet 1 with event 0, and the last 00 is an empty topic list. An event
    // carries no length of its own, so the decoder cannot step over one it does not know and find
    // the next record. That is why the whole read fails.
    try {
        runTask(api.queries.system.events(at));
        ADD_FAILURE() << "decoded";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "RuntimeEvent: Invalid variant index: \"1\"");
    }
}

}  // namespace

}  // namespace nuv_root_test
