// The outer enums, the event record and a block's event list.

#include "base/errors.h"
#include "nuv/types/frame_system/event_record.h"
#include "nuv/types/nuv_runtime/runtime_call.h"
#include "nuv/types/nuv_runtime/runtime_event.h"
#include "unit/nuv/type_cases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace runtime_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using namespace nuv::types::test;
using nuv::scale::test::fromHex;
using nuv::scale::test::sequence;
using nuv::scale::test::toHex;
using frame_system::EventRecord;
using frame_system::EventRecordCodec;
using frame_system::EventRecordsCodec;
using frame_system::Phase;
using nuv_runtime::RuntimeCall;
using nuv_runtime::RuntimeCallCodec;
using nuv_runtime::RuntimeEvent;
using nuv_runtime::RuntimeEventCodec;
using sp_runtime::MultiAddress;

namespace balances = pallet_balances::pallet;
namespace staking = pallet_staking::pallet::pallet;
namespace ai = pallet_ai_predictions;

// Two distinct accounts, so that mixing up sender and receiver changes both the bytes and the
// decoded fields.
const Bytes A = sequence(32, 1);
const Bytes B = sequence(32, 0x81);
const BigInt kNuv = boost::multiprecision::pow(BigInt(10), 18);
// The compact form of 10^18: prefix 13 announces eight bytes, ((8 - 4) << 2) | 3, and the number
// follows low byte first.
const std::string kNuvCompact = "13000064a7b3b6e00d";

// Since calls cannot be decoded, the call tests below compare their bytes, sizes and JSON with
// fixed expectations instead of reading calls back.
static_assert(!scale::Decoder<RuntimeCallCodec>, "calls are encode only");

TEST(RuntimeEvent, EveryPalletSitsAtItsIndex) {
    const BigInt amount = 7;
    // The first byte picks the pallet and the second the event within it. For example 0c02 plus
    // eight bytes is AiPredictions, ModelApproved, model 3. The pallet indices are not contiguous:
    // 01, 07 and 09 are unused, so a pallet's position in the enum cannot stand in for its index.
    // The JSON nests in the same way, pallet name outside and event name inside.
    const std::vector<Case<RuntimeEvent>> cases = {
        {RuntimeEvent::System{frame_system::pallet::Event::CodeUpdated{}}, "0002",
         one("System", one("CodeUpdated", nullptr))},
        {RuntimeEvent::Balances{balances::Event::Transfer{.from = A, .to = B, .amount = amount}},
         "0202" + hex(A) + hex(B) + le(amount, 16),
         one("Balances", one("Transfer", obj({{"from", bytesJson(A)}, {"to", bytesJson(B)}, {"amount", amount}})))},
        {RuntimeEvent::TransactionPayment{
             pallet_transaction_payment::pallet::Event::TransactionFeePaid{.who = A, .actualFee = 1000, .tip = 0}},
         "0300" + hex(A) + le(1000, 16) + le(0, 16),
         one("TransactionPayment",
             one("TransactionFeePaid", obj({{"who", bytesJson(A)}, {"actualFee", BigInt(1000)}, {"tip", BigInt(0)}})))},
        {RuntimeEvent::Sudo{pallet_sudo::pallet::Event::KeyRemoved{}}, "0402", one("Sudo", one("KeyRemoved", nullptr))},
        {RuntimeEvent::Session{pallet_session::pallet::Event::NewSession{4}}, "0500" + le(4, 4),
         one("Session", one("NewSession", obj({{"sessionIndex", 4}})))},
        {RuntimeEvent::Historical{pallet_session::historical::pallet::Event::RootsPruned{10}}, "06010a000000",
         one("Historical", one("RootsPruned", obj({{"upTo", 10}})))},
        {RuntimeEvent::Grandpa{pallet_grandpa::pallet::Event::Paused{}}, "0801", one("Grandpa", one("Paused", nullptr))},
        {RuntimeEvent::Staking{staking::Event::StakersElected{}}, "0a05", one("Staking", one("StakersElected", nullptr))},
        {RuntimeEvent::Vesting{pallet_vesting::pallet::Event::VestingCompleted{A}}, "0b02" + hex(A),
         one("Vesting", one("VestingCompleted", obj({{"account", bytesJson(A)}})))},
        {RuntimeEvent::AiPredictions{ai::pallet::Event::ModelApproved{3}}, "0c02" + le(3, 8),
         one("AiPredictions", one("ModelApproved", obj({{"modelId", BigInt(3)}})))},
    };
    expectRoundTrips<RuntimeEventCodec>(cases);
    // This table needs a row per pallet, not per event; the events of a pallet are covered by its
    // own tests.
    expectEveryVariant(cases);
}

TEST(RuntimeEvent, WhatTheActivityScanReads) {
    // A transfer is 82 bytes: pallet, event, from, to, amount.
    const Bytes transfer = fromHex("0202" + hex(A) + hex(B) + le(kNuv, 16));
    ASSERT_EQ(transfer.size(), 82u);
    const RuntimeEvent event = scale::decode<RuntimeEventCodec>(transfer);
    // Reaching the fields takes two steps, first the pallet and then the event in its value. Each
    // step yields null when another variant is held, so each pointer is asserted before it is
    // used.
    const auto* pallet = event.as<RuntimeEvent::Balances>();
    ASSERT_NE(pallet, nullptr);
    const auto* t = pallet->value.as<balances::Event::Transfer>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->from, A);
    EXPECT_EQ(t->to, B);
    EXPECT_EQ(t->amount, kNuv);
    // Encoding the decoded event must give back the exact input, so nothing was lost or normalised
    // on the way.
    EXPECT_EQ(event.encode(), transfer);

    // Bonded, Unbonded, Withdrawn: 50 bytes each, stash then amount.
    for (const auto& [index, name] : {std::pair{"06", "Bonded"}, {"07", "Unbonded"}, {"08", "Withdrawn"}}) {
        // The explicit std::string is needed because index is a character pointer, and two such
        // pointers cannot be joined with a plus sign.
        const Bytes bytes = fromHex(std::string("0a") + index + hex(A) + le(kNuv, 16));
        // One pallet byte, one event byte, 32 bytes of stash and 16 of amount make 50.
        ASSERT_EQ(bytes.size(), 50u);
        const RuntimeEvent e = scale::decode<RuntimeEventCodec>(bytes);
        const auto* s = e.as<RuntimeEvent::Staking>();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value.variantName(), name);
        EXPECT_EQ(e.toJson(), one("Staking", one(name, obj({{"stash", bytesJson(A)}, {"amount", kNuv}}))));
        EXPECT_EQ(e.encode(), bytes);
    }

    // An event without data reads nothing past its index.
    const Bytes elected = fromHex("0a05ffff");
    // Decoding from an Input rather than from the whole byte string lets the test see how far the
    // decoder went. The two trailing ff bytes must stay unread, because in an event list the next
    // bytes belong to the same record's topics.
    scale::Input in(elected);
    EXPECT_TRUE(RuntimeEventCodec::decode(in).as<RuntimeEvent::Staking>()->value.is<staking::Event::StakersElected>());
    EXPECT_EQ(in.position(), 2u);
}

TEST(RuntimeEvent, PalletsWithLikeNamedEventsNeverCompareEqual) {
    // Both events carry the same account and amount and have the same variant name, so just the
    // pallet, and the event type that comes with it, separates them.
    const RuntimeEvent balancesSlashed = RuntimeEvent::Balances{balances::Event::Slashed{.who = A, .amount = 5}};
    const RuntimeEvent stakingSlashed = RuntimeEvent::Staking{staking::Event::Slashed{.staker = A, .amount = 5}};
    EXPECT_NE(balancesSlashed, stakingSlashed);
    EXPECT_EQ(balancesSlashed, scale::decode<RuntimeEventCodec>(balancesSlashed.encode()));
    // Equal events must have equal hashes even when one was built by hand and the other decoded,
    // or lookups in a hash container would miss.
    EXPECT_EQ(balancesSlashed.hash(), scale::decode<RuntimeEventCodec>(balancesSlashed.encode()).hash());
}

TEST(RuntimeEvent, UnknownIndicesFailWithTheFixedTexts) {
    // The rows go from the outside in. Unused or too large pallet indices are reported under
    // RuntimeEvent, bad event indices of a known pallet under Event, and the last row fails in a
    // nested enum. The messages give decimal numbers, so 0d appears as 13 and 0a13 as 19.
    const struct {
        std::string hex;
        const char* message;
    } cases[] = {
        {"01", "RuntimeEvent: Invalid variant index: \"1\""},
        {"07", "RuntimeEvent: Invalid variant index: \"7\""},
        {"09", "RuntimeEvent: Invalid variant index: \"9\""},
        {"0d", "RuntimeEvent: Invalid variant index: \"13\""},
        {"ff", "RuntimeEvent: Invalid variant index: \"255\""},
        {"0008", "Event: Invalid variant index: \"8\""},
        {"0216", "Event: Invalid variant index: \"22\""},
        {"0301", "Event: Invalid variant index: \"1\""},
        {"0a13", "Event: Invalid variant index: \"19\""},
        {"0206" + hex(A) + hex(B) + le(1, 16) + "02", "BalanceStatus: Invalid variant index: \"2\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { scale::decode<RuntimeEventCodec>(fromHex(c.hex)); }), c.message);
        // The text alone does not fix the exception type, so that is checked as well.
        EXPECT_THROW(scale::decode<RuntimeEventCodec>(fromHex(c.hex)), FormatError);
    }
    // Both indices are known, but the receiver and the amount are absent. This is reported as
    // exhausted input, which callers can tell apart from an unknown index.
    EXPECT_THROW(scale::decode<RuntimeEventCodec>(fromHex("0202" + hex(A))), InputExhaustedError);
}

TEST(RuntimeEvent, ValuelessValueIsUnsupported) {
    // Converting this object to a Balances event throws. The variant drops its old value before
    // the new one is built, so a throw at that moment can leave it holding nothing.
    struct Exploding {
        operator RuntimeEvent::Balances() const { throw std::runtime_error("boom"); }
    };
    RuntimeEvent event = RuntimeEvent::Staking{staking::Event::StakersElected{}};
    EXPECT_THROW(event.value.emplace<RuntimeEvent::Balances>(Exploding{}), std::runtime_error);
    // The standard allows a variant to become valueless here but does not require it, so the state
    // is confirmed before the test relies on it.
    ASSERT_TRUE(event.value.valueless_by_exception());
    // A valueless event must fail with the usual Unsupported text, so callers need no separate
    // handling for this state.
    EXPECT_EQ(failureText([&] { event.encode(); }),
              "RuntimeEvent: Unsupported \"RuntimeEvent.valueless\" of type \"RuntimeEvent\"");
}

// Takes its arguments by value and moves them into the record. Leaving out the topics gives a
// record with an empty list.
EventRecord record(Phase phase, RuntimeEvent event, std::vector<Bytes> topics = {}) {
    return {.phase = std::move(phase), .event = std::move(event), .topics = std::move(topics)};
}

TEST(EventRecord, RoundTripsWithPhaseEventAndTopics) {
    // The topic is used twice in one record below, which shows that duplicates are kept, in order.
    const Bytes topic = sequence(32, 0xe0);
    // A record is its phase, its event and its topics, one after the other. In the first row
    // 0002000000 is ApplyExtrinsic with the four-byte number 2, 0002 is System CodeUpdated and 00
    // an empty topic list. Finalization has no number, so the second row's phase is the single
    // byte 01; its topic count 08 stands for two.
    expectRoundTrips<EventRecordCodec>({
        {record(Phase::ApplyExtrinsic{2}, RuntimeEvent::System{frame_system::pallet::Event::CodeUpdated{}}),
         "0002000000" "0002" "00",
         obj({{"phase", one("ApplyExtrinsic", 2)},
              {"event", one("System", one("CodeUpdated", nullptr))},
              {"topics", JsonValue::List{}}})},
        {record(Phase::Finalization{}, RuntimeEvent::Staking{staking::Event::Bonded{A, 9}}, {topic, topic}),
         "01" "0a06" + hex(A) + le(9, 16) + "08" + hex(topic) + hex(topic),
         obj({{"phase", one("Finalization", nullptr)},
              {"event", one("Staking", one("Bonded", obj({{"stash", bytesJson(A)}, {"amount", BigInt(9)}})))},
              {"topics", JsonValue::list({bytesJson(topic), bytesJson(topic)})}})},
    });
    // Equal content, separately built lists: equal records.
    const EventRecord a = record(Phase::Initialization{}, RuntimeEvent::Grandpa{pallet_grandpa::pallet::Event::Resumed{}},
                                 {sequence(32, 3)});
    const EventRecord b = record(Phase::Initialization{}, RuntimeEvent::Grandpa{pallet_grandpa::pallet::Event::Resumed{}},
                                 {Bytes(sequence(32, 3))});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The phase and the event are the same here, so the topics must count in the comparison.
    EXPECT_NE(a, record(Phase::Initialization{}, RuntimeEvent::Grandpa{pallet_grandpa::pallet::Event::Resumed{}}));
    // The phase is read first, so its bad index is reported although no event follows.
    EXPECT_EQ(failureText([] { scale::decode<EventRecordCodec>(fromHex("03")); }), "Phase: Invalid variant index: \"3\"");
    // The phase 01 is valid and so is pallet 00; decoding stops at event 8 and never reaches the
    // topics.
    EXPECT_EQ(failureText([] { scale::decode<EventRecordCodec>(fromHex("01" "0008" "00")); }),
              "Event: Invalid variant index: \"8\"");
}

TEST(EventRecords, ABlockDecodesAllOrNothing) {
    // Each record starts with five zero bytes, which are ApplyExtrinsic for extrinsic 0, and ends
    // with 00 for no topics.
    const std::string fee = "0000000000" "0300" + hex(A) + le(1000, 16) + le(0, 16) + "00";
    const std::string transfer = "0000000000" "0202" + hex(A) + hex(B) + le(kNuv, 16) + "00";
    // After the event index 0000 come the reference time and proof size in compact form: 1000 * 4
    // + 1 = 4001 = 0x0fa1, written a10f, then 00. The next two zero bytes are class Normal and
    // paysFee Yes, and the last one is the empty topic list.
    const std::string success = "0000000000" "0000" "a10f" "00" "00" "00" "00";
    // The list begins with its compact count, 3 << 2 = 0c for three records.
    const std::string good = "0c" + fee + transfer + success;

    const auto records = scale::decode<EventRecordsCodec>(fromHex(good));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[1].event.is<RuntimeEvent::Balances>());
    // The third record comes out right just when the two before it were read to their exact
    // length, since records carry no length of their own.
    EXPECT_EQ(records[2].toJson().at("event"),
              one("System", one("ExtrinsicSuccess",
                                obj({{"dispatchInfo", obj({{"weight", obj({{"refTime", BigInt(1000)},
                                                                           {"proofSize", BigInt(0)}})},
                                                           {"class", "Normal"},
                                                           {"paysFee", "Yes"}})}}))));
    EXPECT_EQ(scale::encode<EventRecordsCodec>(records), fromHex(good));
    // An empty list is the single byte 00 and decodes to no records without an error.
    EXPECT_TRUE(scale::decode<EventRecordsCodec>(fromHex("00")).empty());

    // One record of a pallet the runtime lacks (7), between valid ones.
    const std::string unknownPallet = "0000000000" "0700" "00";
    // The count 10 hex stands for four records. An event has no length prefix, so the decoder
    // cannot skip an unknown one and find the next record; the whole list fails rather than
    // returning the fee record alone.
    EXPECT_EQ(failureText([&] { scale::decode<EventRecordsCodec>(fromHex("10" + fee + unknownPallet + transfer + success)); }),
              "RuntimeEvent: Invalid variant index: \"7\"");
    // One record of an event index its pallet lacks.
    const std::string unknownEvent = "0000000000" "0216" "00";
    // The bad record comes last this time. The three valid records before it are not returned
    // either.
    EXPECT_EQ(failureText([&] { scale::decode<EventRecordsCodec>(fromHex("10" + fee + transfer + success + unknownEvent)); }),
              "Event: Invalid variant index: \"22\"");
    // A list that announces more records than it holds.
    EXPECT_THROW(scale::decode<EventRecordsCodec>(fromHex("10" + fee + transfer + success)), InputExhaustedError);
}

// Accepts an account of any length, because the length is checked at encoding time; the failure
// tests below rely on that to build bad calls.
RuntimeCall transferCall(const Bytes& to, const BigInt& value) {
    return RuntimeCall::Balances{balances::Call::TransferAllowDeath{.dest = MultiAddress::Id{to}, .value = value}};
}

// The payee is fixed to Staked, which adds one zero byte after the amount.
RuntimeCall bondCall(const BigInt& value) {
    return RuntimeCall::Staking{staking::Call::Bond{.value = value, .payee = pallet_staking::RewardDestination::Staked{}}};
}

RuntimeCall unbondCall(const BigInt& value) {
    return RuntimeCall::Staking{staking::Call::Unbond{value}};
}

TEST(RuntimeCall, BuiltCallsEncodeToTheirBytes) {
    // A call starts with the pallet index and the call index, so 0a010101 is Staking, bond_extra
    // and the compact 64. Balances and staking amounts are compact, but the AiPredictions call has
    // fixed widths: an eight-byte token id, one byte for the side and a sixteen-byte amount.
    expectRoundTrips<RuntimeCallCodec>({
        {transferCall(A, kNuv), "020000" + hex(A) + kNuvCompact,
         one("Balances", one("transfer_allow_death", obj({{"dest", one("Id", bytesJson(A))}, {"value", kNuv}})))},
        {bondCall(kNuv), "0a00" + kNuvCompact + "00",
         one("Staking", one("bond", obj({{"value", kNuv}, {"payee", one("Staked", nullptr)}})))},
        {bondCall(1), "0a000400", one("Staking", one("bond", obj({{"value", BigInt(1)}, {"payee", one("Staked", nullptr)}})))},
        {RuntimeCall::Staking{staking::Call::BondExtra{64}}, "0a010101",
         one("Staking", one("bond_extra", obj({{"maxAdditional", BigInt(64)}})))},
        {unbondCall(0), "0a0200", one("Staking", one("unbond", obj({{"value", BigInt(0)}})))},
        {unbondCall(1), "0a0204", one("Staking", one("unbond", obj({{"value", BigInt(1)}})))},
        {unbondCall(BigInt(1) << 30), "0a020300000040", one("Staking", one("unbond", obj({{"value", BigInt(1) << 30}})))},
        {RuntimeCall::Staking{staking::Call::Nominate{{MultiAddress::Id{A}, MultiAddress::Id{B}}}},
         "0a0508" "00" + hex(A) + "00" + hex(B),
         one("Staking", one("nominate", obj({{"targets", JsonValue::list({one("Id", bytesJson(A)), one("Id", bytesJson(B))})}})))},
        {RuntimeCall::Staking{staking::Call::Nominate{{}}}, "0a0500",
         one("Staking", one("nominate", obj({{"targets", JsonValue::List{}}})))},
        {RuntimeCall::Staking{staking::Call::Chill{}}, "0a06", one("Staking", one("chill", nullptr))},
        {RuntimeCall::AiPredictions{ai::pallet::Call::StakeOnPredictionOutcomeSide{
             .tokenId = 7, .side = ai::PredictionOutcomeSide::no, .amount = kNuv}},
         "0c1f" + le(7, 8) + "01" + le(kNuv, 16),
         one("AiPredictions", one("stake_on_prediction_outcome_side",
                                  obj({{"tokenId", BigInt(7)}, {"side", "No"}, {"amount", kNuv}})))},
    });
    // Two index bytes, one address variant byte, 32 account bytes and 9 for the compact amount
    // make 44.
    EXPECT_EQ(transferCall(A, kNuv).encode().size(), 44u);
    // Two index bytes, 9 for the amount and 1 for the payee make 12.
    EXPECT_EQ(bondCall(kNuv).encode().size(), 12u);
    // Two index bytes, one count byte and 33 for each of the two targets make 69.
    EXPECT_EQ(RuntimeCall(RuntimeCall::Staking{staking::Call::Nominate{{MultiAddress::Id{A}, MultiAddress::Id{B}}}})
                  .encode()
                  .size(),
              69u);
}

TEST(RuntimeCall, SizeHintIsExactAcrossCompactBoundaries) {
    // The amounts sit on both sides of the points where the compact length changes. One byte holds
    // values up to 63, two bytes up to 2^14 - 1 and four up to 2^30 - 1. Beyond that the length is
    // one prefix byte plus the bytes the number needs, at least four: 2^30 takes 5, 2^32 takes 6
    // and the u128 maximum takes 17.
    const struct {
        BigInt value;
        std::size_t compactLength;
    } amounts[] = {
        {0, 1},
        {63, 1},
        {64, 2},
        {(1 << 14) - 1, 2},
        {1 << 14, 4},
        {(1 << 30) - 1, 4},
        {BigInt(1) << 30, 5},
        {(BigInt(1) << 32) - 1, 5},
        {BigInt(1) << 32, 6},
        {kNuv, 9},
        {(BigInt(1) << 64) - 1, 9},
        {BigInt(1) << 64, 10},
        {(BigInt(1) << 128) - 1, 17},
    };
    for (const auto& a : amounts) {
        // Puts the amount into the failure message, since the checks below run for many amounts on
        // the same lines.
        SCOPED_TRACE(a.value.str());
        // The second number of each pair is the size of everything but the amount: two index
        // bytes, plus 33 for the address of a transfer or 1 for the payee of a bond. A transfer of
        // 64 is therefore 35 + 2 = 37 bytes.
        for (const auto& [call, fixed] : {std::pair{transferCall(A, a.value), std::size_t{2 + 33}},
                                          {bondCall(a.value), std::size_t{2 + 1}},
                                          {unbondCall(a.value), std::size_t{2}},
                                          {RuntimeCall(RuntimeCall::Staking{staking::Call::BondExtra{a.value}}),
                                           std::size_t{2}}}) {
            const Bytes bytes = call.encode();
            // The real length is first checked against the table and the hint then against the
            // real length, so the two cannot be wrong together unnoticed.
            EXPECT_EQ(bytes.size(), fixed + a.compactLength);
            EXPECT_EQ(call.sizeHint(), bytes.size());
        }
    }
    // The count prefix grows from one byte to two at 64 targets, so 63 and 64 are both tried,
    // along with the empty list.
    for (std::size_t n : {0u, 1u, 2u, 15u, 16u, 63u, 64u}) {
        const RuntimeCall nominate =
            RuntimeCall::Staking{staking::Call::Nominate{std::vector<MultiAddress>(n, MultiAddress::Id{A})}};
        // With 63 targets this is 2 + 1 + 2079 = 2082 bytes, and with 64 it is 2 + 2 + 2112 =
        // 2116.
        const std::size_t expected = 2 + (n < 64 ? 1 : 2) + 33 * n;
        EXPECT_EQ(nominate.sizeHint(), expected);
        EXPECT_EQ(nominate.encode().size(), expected);
    }
}

TEST(RuntimeCall, UnmodelledPalletsAndCallsRefuseToEncode) {
    // Refusal happens at two levels. Pallets without modelled calls fail in the outer enum, so the
    // message starts with RuntimeCall. Balances and Staking are modelled, so an unmodelled call
    // inside them fails in the pallet's own enum and the message starts with Call.
    const struct {
        RuntimeCall call;
        const char* message;
        JsonValue json;
    } cases[] = {
        {RuntimeCall::System{}, "RuntimeCall: Unsupported \"RuntimeCall.System\" of type \"System\"", one("System", nullptr)},
        {RuntimeCall::Timestamp{}, "RuntimeCall: Unsupported \"RuntimeCall.Timestamp\" of type \"Timestamp\"",
         one("Timestamp", nullptr)},
        {RuntimeCall::Sudo{}, "RuntimeCall: Unsupported \"RuntimeCall.Sudo\" of type \"Sudo\"", one("Sudo", nullptr)},
        {RuntimeCall::Session{}, "RuntimeCall: Unsupported \"RuntimeCall.Session\" of type \"Session\"",
         one("Session", nullptr)},
        {RuntimeCall::Babe{}, "RuntimeCall: Unsupported \"RuntimeCall.Babe\" of type \"Babe\"", one("Babe", nullptr)},
        {RuntimeCall::Grandpa{}, "RuntimeCall: Unsupported \"RuntimeCall.Grandpa\" of type \"Grandpa\"",
         one("Grandpa", nullptr)},
        {RuntimeCall::Vesting{}, "RuntimeCall: Unsupported \"RuntimeCall.Vesting\" of type \"Vesting\"",
         one("Vesting", nullptr)},
        {RuntimeCall::Balances{balances::Call::ForceTransfer{}},
         "Call: Unsupported \"Call.ForceTransfer\" of type \"ForceTransfer\"", one("Balances", one("force_transfer", nullptr))},
        {RuntimeCall::Staking{staking::Call::Rebond{}}, "Call: Unsupported \"Call.Rebond\" of type \"Rebond\"",
         one("Staking", one("rebond", nullptr))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { c.call.encode(); }), c.message);
        // The hint must give the same message as encoding, so a caller that asks for the size
        // first learns the same reason.
        EXPECT_EQ(failureText([&] { c.call.sizeHint(); }), c.message);
        EXPECT_THROW(c.call.encode(), ArgumentError);
        // Rendering still works for a call that cannot be encoded; the missing fields appear as
        // null.
        EXPECT_EQ(c.call.toJson(), c.json);
    }

    // The same means as in the event test: a conversion that throws while the variant is replacing
    // its value.
    struct Exploding {
        operator RuntimeCall::Staking() const { throw std::runtime_error("boom"); }
    };
    RuntimeCall valueless = transferCall(A, 1);
    EXPECT_THROW(valueless.value.emplace<RuntimeCall::Staking>(Exploding{}), std::runtime_error);
    // With no variant to name, the message says valueless and gives the enum itself as the type.
    EXPECT_EQ(failureText([&] { valueless.encode(); }),
              "RuntimeCall: Unsupported \"RuntimeCall.valueless\" of type \"RuntimeCall\"");
}

TEST(RuntimeCall, BadAccountIdFailsWithoutWriting) {
    scale::Output out;
    // Earlier output that has to remain exactly as it was after the failed call.
    out.pushByte(0x55);
    // The pallet index, the call index and the address variant come before the account in the
    // encoding, yet none of them may be left in the output when the 31-byte id is refused.
    EXPECT_THROW(RuntimeCallCodec::encodeTo(transferCall(sequence(31, 0), kNuv), out), ArgumentError);
    EXPECT_EQ(out.bytes(), Bytes{0x55});
    // An empty account is refused like any other wrong length; it does not encode as a call
    // without a receiver.
    EXPECT_THROW(transferCall(Bytes{}, kNuv).encode(), ArgumentError);
}

TEST(RuntimeCall, EqualCallsAreEqualAndHashEqually) {
    // The two calls share no storage and compute the amount separately, so equality must compare
    // contents.
    EXPECT_EQ(transferCall(A, kNuv), transferCall(Bytes(A), boost::multiprecision::pow(BigInt(10), 18)));
    EXPECT_EQ(transferCall(A, kNuv).hash(), transferCall(Bytes(A), kNuv).hash());
    EXPECT_NE(transferCall(A, kNuv), transferCall(B, kNuv));
    // The amount is the same in both, so the call variant has to take part in the comparison.
    EXPECT_NE(bondCall(5), unbondCall(5));
}

}  // namespace

namespace {

// Event lists that @polkadot/types encoded from the test node's runtime
// metadata (the fuzz seeds, made by fuzz/make_seeds.mjs).
TEST(EventRecords, ReadsListsEncodedByPolkadotTypes) {
    // NUV_SOURCE_DIR must be defined by the build as the path of the source tree, because the seed
    // files are read from there and not from the working directory.
    const std::string dir = std::string(NUV_SOURCE_DIR) + "/fuzz/corpus/fuzz_event_records/";
    // A seed that cannot be opened throws with its path, so the test fails with a clear reason
    // instead of going on with empty input. Binary mode keeps the platform from translating
    // line-end bytes.
    const auto read = [&](const char* name) {
        std::ifstream in(dir + name, std::ios::binary);
        if (!in) throw std::runtime_error("missing seed " + dir + name);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    // The record counts are written down here independently of the files, so seeds regenerated
    // with other contents need new numbers.
    const struct {
        const char* file;
        std::size_t records;
    } lists[] = {{"empty.bin", 0},  {"transfer.bin", 4}, {"staking.bin", 8},
                 {"sudo_and_consensus.bin", 7}, {"failures.bin", 5}, {"ai_market.bin", 3}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.file);
        const Bytes bytes = read(l.file);
        const auto records = scale::decode<EventRecordsCodec>(bytes);
        EXPECT_EQ(records.size(), l.records);
        // The bytes come from another encoder, so an exact match shows that both agree on the
        // format, which a round trip of our own output could not show.
        EXPECT_EQ(scale::encode<EventRecordsCodec>(records), bytes);
    }

    const auto transfer = scale::decode<EventRecordsCodec>(read("transfer.bin"));
    // Records 1 and 3 are indexed below, so a wrong length has to stop the test here.
    ASSERT_EQ(transfer.size(), 4u);
    EXPECT_EQ(transfer[1].phase, Phase(Phase::ApplyExtrinsic{1}));
    const auto* t = transfer[1].event.as<RuntimeEvent::Balances>()->value.as<balances::Event::Transfer>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->amount, kNuv);
    // Each level of the JSON has one member: the first step enters the pallet, the second the
    // event, whose name is then compared.
    EXPECT_EQ(transfer[3].toJson().at("event").onlyMember().second.onlyMember().first, "ExtrinsicSuccess");

    const auto sudo = scale::decode<EventRecordsCodec>(read("sudo_and_consensus.bin"));
    // The error under Err is held as a typed value; expanding turns it into ordinary JSON, so the
    // tree can be compared with one built from plain objects and lists.
    const JsonValue sudid = sudo[0].event.toJson().expanded();
    EXPECT_EQ(sudid, one("Sudo", one("Sudid", obj({{"sudoResult",
                                                     one("Err", one("Module", obj({{"index", 12},
                                                                                   {"error", JsonValue::list({5, 0, 0, 0})}})))}}))));
    // By the rule below, account 3 starts at byte 3 * 17 = 51, which is why the expected stash is
    // sequence(32, 51).
    const auto staking = scale::decode<EventRecordsCodec>(read("staking.bin"));
    // The generator's account n is the bytes n * 17, n * 17 + 1, ...
    EXPECT_EQ(staking[0].event,
              RuntimeEvent(RuntimeEvent::Staking{staking::Event::Bonded{.stash = sequence(32, 51), .amount = kNuv * 5000}}));
    // This record belongs to block initialization, so the list mixes phases and not just records
    // tied to an extrinsic.
    EXPECT_TRUE(staking[3].phase.is<Phase::Initialization>());
}

}  // namespace

}  // namespace runtime_test
