/*
 * Checks that events convert to and from bytes and JSON without loss, using expected hex spelled
 * out field by field with the width helpers. A table holding one case per variant drives the main
 * round trip: its hex is decoded, compared with an event built in code, encoded again and turned
 * into JSON. The smaller tests then pin down what the table cannot show: the JSON form of each
 * kind of field, literal bytes, failure texts, tolerant reading of flags, and equality. The tests
 * share only constants, so they can run in any order.
 */
#include "base/errors.h"
#include "nuv/types/pallet_ai_predictions/pallet/event.h"
#include "unit/nuv/ai_predictions_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ai_predictions_event_test {

namespace {

using namespace nuv;
using namespace nuv::types::pallet_ai_predictions;
using namespace nuv::test::ai;
using nuv::scale::BigInt;
using nuv::scale::JsonValue;
using nuv::scale::test::fromHex;
using nuv::scale::test::sequence;
using pallet::Event;
using pallet::EventCodec;

// The two accounts must differ. Variants such as PredictionTokenTransferred hold two accounts side
// by side, and a codec that swapped them would go unnoticed if both had the same bytes.
const Bytes kAlice = sequence(32, 0x01);
const Bytes kBob = sequence(32, 0x81);
// hexOf drops the two-character prefix, so these strings can be joined straight after an index
// byte or another field.
const std::string kA = hexOf(kAlice);
const std::string kB = hexOf(kBob);

struct Case {
    // Built from field values and not from the hex, so the event and its bytes are two independent
    // statements that check each other.
    Event event;
    std::string hex;                 // the whole event: index byte, then the fields
    std::vector<std::string> keys;   // the JSON field keys, in order
};

// One case per variant, in index order, with values that make each field's
// width visible (ids and amounts above 2^32, u16/u32 next to u64/u128).
std::vector<Case> everyVariant() {
    // As a u64 this is 0300000000010000: the low byte is 3 and the sixth byte is 1. A codec that
    // kept only 32 bits would lose the upper part and fail the comparison.
    const BigInt id = pow2(40) + 3;
    // 5 * 10^18 is above 2^32 yet still fits in 64 bits, so as a u128 its upper eight bytes are
    // zero.
    const BigInt amount = nuvUnits(5);
    // The largest u128, sixteen ff bytes. It fills the upper half that the amount above leaves at
    // zero, so truncation to 64 bits shows up.
    const BigInt big = pow2(128) - 1;
    // The flags alternate so that a shift by one position changes the result. 70000 is 0x11170,
    // written 70110100, which does not fit in a u16 and so proves that the last field has four
    // bytes.
    const ModelOnboardingSettings onboarding{true, false, true, false, true, 70000};
    return {
        {Event::ModelRegistered{id, kAlice}, "00" + u64(id) + kA, {"modelId", "owner"}},
        {Event::ModelUpdated{id, kBob}, "01" + u64(id) + kB, {"modelId", "owner"}},
        {Event::ModelApproved{id}, "02" + u64(id), {"modelId"}},
        {Event::ModelSuspended{id}, "03" + u64(id), {"modelId"}},
        {Event::ModelRejected{id}, "04" + u64(id), {"modelId"}},
        {Event::ModelSubmitterUpdated{5, std::nullopt}, "05" + u64(5) + "00", {"modelId", "submitter"}},
        {Event::ModelOnboardingConfigUpdated{onboarding}, "06" "0100010001" + u32(70000), {"config"}},
        {Event::PredictionOpened{id, 9}, "07" + u64(id) + u64(9), {"predictionId", "modelId"}},
        {Event::PredictionSubmitted{id, 9, kAlice, PredictionDomain::nuvEcosystem}, "08" + u64(id) + u64(9) + kA + "0b",
         {"predictionId", "modelId", "submitter", "domain"}},
        {Event::PredictionValidated{id, 9, kBob, PredictionOutcome::inconclusive}, "09" + u64(id) + u64(9) + kB + "02",
         {"predictionId", "modelId", "validator", "outcome"}},
        {Event::PredictionClosed{id}, "0a" + u64(id), {"predictionId"}},
        {Event::TokenizationConfigUpdated{true, false}, "0b0100", {"tokenizationEnabled", "transfersEnabled"}},
        {Event::PredictionTokenized{id, 4, kAlice}, "0c" + u64(id) + u64(4) + kA, {"predictionId", "tokenId", "owner"}},
        {Event::PredictionTokenTransferred{4, kAlice, kBob}, "0d" + u64(4) + kA + kB, {"tokenId", "from", "to"}},
        {Event::PredictionTokenTransferApproved{4, kAlice, kBob}, "0e" + u64(4) + kA + kB,
         {"tokenId", "owner", "approved"}},
        {Event::PredictionTokenApprovalRevoked{4, kAlice}, "0f" + u64(4) + kA, {"tokenId", "owner"}},
        {Event::PredictionTokenFrozen{4}, "10" + u64(4), {"tokenId"}},
        {Event::PredictionTokenUnfrozen{4}, "11" + u64(4), {"tokenId"}},
        {Event::PredictionTokenBurned{4}, "12" + u64(4), {"tokenId"}},
        {Event::PredictionTokenMetadataUpdated{4, kBob}, "13" + u64(4) + kB, {"tokenId", "owner"}},
        {Event::StakingConfigUpdated{true, amount}, "1401" + u128(amount), {"stakingEnabled", "minStake"}},
        {Event::PredictionTokenStakeAdded{4, kAlice, amount, big}, "15" + u64(4) + kA + u128(amount) + u128(big),
         {"tokenId", "staker", "amount", "totalStake"}},
        {Event::PredictionTokenStakeRemoved{4, kAlice, amount, 0}, "16" + u64(4) + kA + u128(amount) + u128(0),
         {"tokenId", "staker", "amount", "remainingStake"}},
        {Event::PredictionTokenStakeLocked{4}, "17" + u64(4), {"tokenId"}},
        {Event::PredictionTokenStakeReleased{4}, "18" + u64(4), {"tokenId"}},
        {Event::SettlementConfigUpdated{true, 100800, amount}, "1901" + u32(100800) + u128(amount),
         {"settlementEnabled", "disputeWindowBlocks", "minDisputeBond"}},
        {Event::PredictionOutcomeProposed{4, SettlementOutcome::incorrect, kBob, 1234},
         "1a" + u64(4) + "0101" + kB + u32(1234),
         {"tokenId", "proposedOutcome", "proposedBy", "disputeUntil"}},
        {Event::PredictionOutcomeDisputed{4, id, kBob, DisputeReason::duplicateOrFraudulentPrediction, amount},
         "1b" + u64(4) + u64(id) + kB + "05" + u128(amount), {"tokenId", "disputeId", "disputedBy", "reason", "bond"}},
        {Event::PredictionOutcomeFinalized{4, SettlementOutcome::cancelled, std::nullopt}, "1c" + u64(4) + "0300",
         {"tokenId", "finalOutcome", "finalizedBy"}},
        {Event::PredictionSettlementCancelled{4}, "1d" + u64(4), {"tokenId"}},
        {Event::ValidatorAuthorized{kAlice}, "1e" + kA, {"account"}},
        {Event::ValidatorRemoved{kAlice}, "1f" + kA, {"account"}},
        {Event::SettlementEconomicsConfigUpdated{true, false, true}, "20010001",
         {"economicsEnabled", "slashIncorrect", "slashFraudulent"}},
        {Event::PredictionTokenSettlementClaimed{4, kAlice, amount, 1}, "21" + u64(4) + kA + u128(amount) + u128(1),
         {"tokenId", "staker", "refunded", "slashed"}},
        {Event::PredictionDisputeBondResolved{id, 4, kBob, true, amount},
         "22" + u64(id) + u64(4) + kB + "01" + u128(amount),
         {"disputeId", "tokenId", "disputedBy", "accepted", "bond"}},
        {Event::PredictionMarketEconomicsConfigUpdated{false, true}, "230001",
         {"marketEnabled", "allowUnstakeBeforeSettlement"}},
        {Event::PredictionOutcomeSideStaked{4, kAlice, PredictionOutcomeSide::no, amount, big},
         "24" + u64(4) + kA + "01" + u128(amount) + u128(big), {"tokenId", "staker", "side", "amount", "totalForSide"}},
        {Event::PredictionOutcomeSideUnstaked{4, kAlice, PredictionOutcomeSide::yes, amount, 0},
         "25" + u64(4) + kA + "00" + u128(amount) + u128(0), {"tokenId", "staker", "side", "amount", "remainingStake"}},
        {Event::PredictionTokenMarketLocked{4}, "26" + u64(4), {"tokenId"}},
        {Event::PredictionMarketPayoutClaimed{4, kBob, PredictionOutcomeSide::yes, amount, big, 0},
         "27" + u64(4) + kB + "00" + u128(amount) + u128(big) + u128(0),
         {"tokenId", "staker", "side", "stakeReturned", "rewardPaid", "slashed"}},
        {Event::PredictionMarketFeeConfigUpdated{true, 250, false}, "2801fa0000",
         {"feesEnabled", "feeBps", "treasuryEnabled"}},
        {Event::PredictionMarketAccountingUpdated{4, 1, 2, 3, 4, big},
         "29" + u64(4) + u128(1) + u128(2) + u128(3) + u128(4) + u128(big),
         {"tokenId", "feesCollected", "remaindersCollected", "totalPaid", "totalRefunded", "totalSlashed"}},
    };
}

// Takes each case through both directions. Decoding must give the event built in code, and
// encoding that event must give the original hex, so a matching mistake in reader and writer, such
// as two swapped fields, is still caught by the spelled-out bytes.
TEST(AiPredictionsEvent, EveryVariantRoundTripsByteForByte) {
    const auto cases = everyVariant();
    // The indices run from 0x00 to 0x29, which is 42 variants. A new variant needs a case in the
    // table and a higher count here, and it also moves the first unknown index used further down.
    ASSERT_EQ(cases.size(), 42u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.event.variantName()));
        const Bytes bytes = fromHex(c.hex);
        // The position in the table is the expected index byte, so cases cannot be reordered. An
        // ASSERT is used because a misplaced case would make the later checks misleading.
        ASSERT_EQ(bytes[0], i) << "cases are in index order";

        scale::Input in(bytes);
        // Decodes through an Input, not the one-call form, so that the next check can see whether
        // the whole hex was consumed.
        const Event decoded = EventCodec::decode(in);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(decoded, c.event);
        // Both sides are equal but were built in different ways, one by decoding and one by hand,
        // so the hash has to depend on the values alone.
        EXPECT_EQ(decoded.hash(), c.event.hash());
        EXPECT_EQ(c.event.encode(), bytes);
        // The size hint is held to the exact encoded length, not just an upper bound. For
        // ModelApproved that is 1 + 8 = 9.
        EXPECT_EQ(c.event.sizeHint(), bytes.size());

        const JsonValue json = c.event.toJson();
        // An event becomes an object with a single member, whose key is the variant name and whose
        // value holds the fields. The size has to be settled before onlyMember() is used below.
        ASSERT_EQ(json.size(), 1u);
        EXPECT_EQ(json.onlyMember().first, c.event.variantName());
        std::vector<std::string> keys;
        for (const auto& [key, value] : json.onlyMember().second.asObject()) keys.push_back(key);
        // Vectors compare element by element, so the order of the keys counts as well as their
        // names.
        EXPECT_EQ(keys, c.keys);

        // Each prefix of the event is too short to decode.
        for (std::size_t cut = 1; cut < bytes.size(); cut += 7) {
            // The cuts are samples at 1, 8, 15 and so on, not every length. For a 9-byte event
            // they are 1 and 8. A cut of 1 leaves just the index byte, which is too short because
            // every variant has at least one field.
            EXPECT_THROW(scale::decode<EventCodec>(ByteView(bytes.data(), cut)), InputExhaustedError);
        }
    }
}

// The round trip compares only JSON keys, so the values are checked here. Ids and u128 amounts
// appear as BigInt, u16 and u32 fields as plain numbers, enums as their variant names, accounts
// through JsonValue::bytes, and an absent option as null.
TEST(AiPredictionsEvent, JsonFormsOfEachFieldType) {
    const BigInt max128 = pow2(128) - 1;
    // Hides the outer Case inside this test, since these cases pair an event with JSON instead of
    // hex.
    struct Case {
        Event event;
        JsonValue json;
    };
    // The cases are chosen by field type and not by variant. ModelSubmitterUpdated appears twice
    // to show its option both absent and present, and the zero amounts show that 0 stays a BigInt
    // and does not turn into null.
    const Case cases[] = {
        {Event::ModelSubmitterUpdated{5, std::nullopt},
         JsonValue::single("ModelSubmitterUpdated",
                           JsonValue::object({{"modelId", BigInt(5)}, {"submitter", nullptr}}))},
        {Event::ModelSubmitterUpdated{5, kBob},
         JsonValue::single("ModelSubmitterUpdated",
                           JsonValue::object({{"modelId", BigInt(5)}, {"submitter", JsonValue::bytes(kBob)}}))},
        {Event::PredictionOutcomeSideStaked{7, kAlice, PredictionOutcomeSide::no, nuvUnits(1), nuvUnits(3)},
         JsonValue::single("PredictionOutcomeSideStaked", JsonValue::object({{"tokenId", BigInt(7)},
                                                                             {"staker", JsonValue::bytes(kAlice)},
                                                                             {"side", "No"},
                                                                             {"amount", nuvUnits(1)},
                                                                             {"totalForSide", nuvUnits(3)}}))},
        {Event::PredictionMarketPayoutClaimed{7, kAlice, PredictionOutcomeSide::yes, 0, max128, 1},
         JsonValue::single("PredictionMarketPayoutClaimed", JsonValue::object({{"tokenId", BigInt(7)},
                                                                               {"staker", JsonValue::bytes(kAlice)},
                                                                               {"side", "Yes"},
                                                                               {"stakeReturned", BigInt(0)},
                                                                               {"rewardPaid", max128},
                                                                               {"slashed", BigInt(1)}}))},
        {Event::PredictionMarketFeeConfigUpdated{true, 250, false},
         JsonValue::single("PredictionMarketFeeConfigUpdated",
                           JsonValue::object({{"feesEnabled", true}, {"feeBps", 250}, {"treasuryEnabled", false}}))},
        {Event::SettlementConfigUpdated{false, 14400, 0},
         JsonValue::single("SettlementConfigUpdated", JsonValue::object({{"settlementEnabled", false},
                                                                         {"disputeWindowBlocks", 14400},
                                                                         {"minDisputeBond", BigInt(0)}}))},
        {Event::PredictionOutcomeFinalized{3, SettlementOutcome::fraudulent, kBob},
         JsonValue::single("PredictionOutcomeFinalized", JsonValue::object({{"tokenId", BigInt(3)},
                                                                            {"finalOutcome", "Fraudulent"},
                                                                            {"finalizedBy", JsonValue::bytes(kBob)}}))},
        {Event::PredictionSubmitted{1, 2, kAlice, PredictionDomain::supplyChain},
         JsonValue::single("PredictionSubmitted", JsonValue::object({{"predictionId", BigInt(1)},
                                                                     {"modelId", BigInt(2)},
                                                                     {"submitter", JsonValue::bytes(kAlice)},
                                                                     {"domain", "SupplyChain"}}))},
        {Event::PredictionOutcomeDisputed{1, 2, kAlice, DisputeReason::wrongOutcome, 3},
         JsonValue::single("PredictionOutcomeDisputed", JsonValue::object({{"tokenId", BigInt(1)},
                                                                           {"disputeId", BigInt(2)},
                                                                           {"disputedBy", JsonValue::bytes(kAlice)},
                                                                           {"reason", "WrongOutcome"},
                                                                           {"bond", BigInt(3)}}))},
        {Event::ModelOnboardingConfigUpdated{ModelOnboardingSettings::defaultValue()},
         JsonValue::single("ModelOnboardingConfigUpdated",
                           JsonValue::single("config", JsonValue::object({{"modelRegistrationEnabled", true},
                                                                          {"predictionSubmissionEnabled", true},
                                                                          {"marketCreationEnabled", true},
                                                                          {"publicModelRegistrationEnabled", false},
                                                                          {"requireModelApproval", true},
                                                                          {"maxActivePredictionsPerModel", 32}})))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event.variantName()));
        EXPECT_EQ(c.event.toJson(), c.json);
    }
}

TEST(AiPredictionsEvent, SpelledOutBytes) {
    // ModelRegistered: index, 8-byte id, 32-byte owner.
    EXPECT_EQ(Event(Event::ModelRegistered{1, kAlice}).encode().size(), 41u);
    // Ten bytes: index 05, then the id 5 as 0500000000000000, then the option tag 00 with nothing
    // after it.
    EXPECT_EQ(hexOf(Event(Event::ModelSubmitterUpdated{5, std::nullopt}).encode()), "05050000000000000000");
    // With a submitter the tag becomes 01 and the 32 account bytes follow, without a length
    // prefix.
    EXPECT_EQ(hexOf(Event(Event::ModelSubmitterUpdated{5, kAlice}).encode()), "050500000000000000" "01" + kA);

    // 0x29 and 88 bytes: a u64 and five u128 totals.
    const Bytes accounting = fromHex("29" + u64(11) + u128(1) + u128(2) + u128(3) + u128(4) + u128(5));
    // 1 + 8 + 5 * 16 = 89. A wrong length here would mean that the test input is malformed, so
    // nothing is decoded until it holds.
    ASSERT_EQ(accounting.size(), 89u);
    const Event decoded = scale::decode<EventCodec>(accounting);
    // as<> yields a null pointer when the event holds another variant, hence the ASSERT before any
    // field is read.
    const auto* updated = decoded.as<Event::PredictionMarketAccountingUpdated>();
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->tokenId, 11);
    // The last of the five totals was written as 5. Reading it back as 5 shows that the four
    // before it took exactly 16 bytes each.
    EXPECT_EQ(updated->totalSlashed, 5);
}

TEST(AiPredictionsEvent, UnknownIndexFailsWithTheClassName) {
    // 42 is the first index past the table, 128 has the top bit set and would turn negative if
    // read as a signed byte, and 255 is the largest byte.
    for (const int index : {42, 43, 128, 255}) {
        // Eight zero bytes follow the index, enough for a u64 field, so the failure must come from
        // the index and not from input that is too short.
        const Bytes bytes = {static_cast<std::uint8_t>(index), 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(failureText([&] { scale::decode<EventCodec>(bytes); }),
                  "Event: Invalid variant index: \"" + std::to_string(index) + "\"");
        // The text and the exception type are checked separately, because callers may depend on
        // either one.
        EXPECT_THROW(scale::decode<EventCodec>(bytes), FormatError);
    }
    // An enum field out of its table fails the whole event with that enum's text.
    EXPECT_EQ(failureText([] { scale::decode<EventCodec>(fromHex("24" + u64(1) + kA + "02" + u128(1) + u128(1))); }),
              "PredictionOutcomeSide: Invalid variant index: \"2\"");
    // PredictionDomain has 13 values, 0 to 12, so 0d is the first byte outside it. The message
    // shows the index in decimal.
    EXPECT_EQ(failureText([] { scale::decode<EventCodec>(fromHex("08" + u64(1) + u64(1) + kA + "0d")); }),
              "PredictionDomain: Invalid variant index: \"13\"");
    // With no index byte to read, the failure is exhausted input, not an invalid variant.
    EXPECT_THROW(scale::decode<EventCodec>(Bytes{}), InputExhaustedError);
}

TEST(AiPredictionsEvent, LooseBytesDecodeAndEncodeCanonically) {
    // Any non-zero bool byte or Option tag reads as true / present; writing gives 1.
    const Event fee = scale::decode<EventCodec>(fromHex("2802fa00ff"));
    // 02 and ff both read as true, and fa00 is 250 in little-endian order.
    EXPECT_EQ(fee, Event(Event::PredictionMarketFeeConfigUpdated{true, 250, true}));
    // The flag bytes come back as 01, so decoding and encoding again does not always reproduce the
    // input bytes. Code that needs the original bytes has to keep them.
    EXPECT_EQ(hexOf(fee.encode()), "2801fa0001");

    // The first 00 is the outcome, correct. The 07 after it is the option tag of the proposer and
    // counts as present, so the account bytes are read next.
    const Event proposed = scale::decode<EventCodec>(fromHex("1a" + u64(4) + "00" "07" + kB + u32(9)));
    EXPECT_EQ(proposed, Event(Event::PredictionOutcomeProposed{4, SettlementOutcome::correct, kBob, 9}));
    EXPECT_EQ(hexOf(proposed.encode()), "1a" + u64(4) + "00" "01" + kB + u32(9));

    // Bytes after the event are left for the next reader.
    const Bytes twoEvents = fromHex("02" + u64(1) + "03" + u64(1));
    // Both decodes share this reader. The first takes 9 bytes, 02 and a u64, which leaves the
    // position exactly on the 03 of the second event.
    scale::Input in(twoEvents);
    EXPECT_EQ(EventCodec::decode(in), Event(Event::ModelApproved{1}));
    EXPECT_EQ(EventCodec::decode(in), Event(Event::ModelSuspended{1}));
    EXPECT_TRUE(in.atEnd());
}

TEST(AiPredictionsEvent, EqualityAndHash) {
    const Event authorized = Event::ValidatorAuthorized{kAlice};
    const Event removed = Event::ValidatorRemoved{kAlice};
    // Both variants hold the same account, so comparing fields alone would call them equal. The
    // variant itself must take part in the comparison.
    EXPECT_NE(authorized, removed);
    // Shows that the two differ only in the outer JSON key, which is why the variant name cannot
    // be dropped from the JSON.
    EXPECT_EQ(authorized.toJson().onlyMember().second, removed.toJson().onlyMember().second);
    EXPECT_NE(Event(Event::ModelApproved{3}), Event(Event::ModelSuspended{3}));

    const Bytes proposedBytes = fromHex("1a" + u64(4) + "01" "01" + kB + u32(9));
    // Decoding the same bytes twice gives two separate objects. Comparing them shows that equality
    // and hash follow the contents of the account, not its place in memory.
    const Event first = scale::decode<EventCodec>(proposedBytes);
    const Event second = scale::decode<EventCodec>(proposedBytes);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.hash(), second.hash());
    // An absent proposer differs from a present one.
    EXPECT_NE(first, Event(Event::PredictionOutcomeProposed{4, SettlementOutcome::incorrect, std::nullopt, 9}));
    // Same variant, outcome and block with a different account, so the contents of the option are
    // compared and not just its presence.
    EXPECT_NE(first, Event(Event::PredictionOutcomeProposed{4, SettlementOutcome::incorrect, kAlice, 9}));
}

}  // namespace

}  // namespace ai_predictions_event_test
