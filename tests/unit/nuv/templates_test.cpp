// The record and enum templates, on small types shaped like the runtime's.

#include "base/errors.h"
#include "nuv/types/primitive_types/h256.h"
#include "nuv/types/sp_runtime/multiaddress.h"
#include "nuv/types/sp_weights/weight_v2.h"
#include "nuv/types/support/define.h"
#include "nuv/types/support/templates.h"
#include "unit/scale/test_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

namespace nuv::types::fixture {

// Each entry gives the enumerator, its index byte and its JSON text, so fundsUnavailable is
// written as 01 and shown as "FundsUnavailable".
NUV_PLAIN_ENUM(Mood, (calm, 0, "Calm"), (fundsUnavailable, 1, "FundsUnavailable"));
using MoodCodec = support::PlainEnumCodec<Mood>;

// Shaped like Phase: one variant with an unnamed u32, two without data.
struct Stage {
    // NUV_VALUE marks data without a field name: the JSON holds the number directly under the
    // variant name, as in {"ApplyExtrinsic": 2}, with no inner object.
    struct ApplyExtrinsic {
        std::uint32_t value;
        NUV_VARIANT(ApplyExtrinsic, 0, NUV_VALUE(scale::U32Codec));
    };
    struct Finalization {
        NUV_VARIANT(Finalization, 1);
    };
    struct Initialization {
        NUV_VARIANT(Initialization, 2);
    };
    // The index on the wire is the number given in each NUV_VARIANT, not the position in this
    // list; Event and Call below have gaps or another order.
    NUV_DATA_ENUM(Stage, ApplyExtrinsic, Finalization, Initialization);
};
using StageCodec = support::DataEnumCodec<Stage>;

using StageResultCodec = scale::ResultCodec<scale::UnitCodec, StageCodec>;

// Mixes an optional, a list, a nested record, both kinds of enum, a bool and a result, so one
// value exercises how the codecs combine. The members and the NUV_RECORD list share one order,
// which is also the order of the bytes, so a new field must go in the same place in both.
struct Report {
    std::optional<std::uint32_t> updatedAt;
    std::vector<Bytes> topics;
    sp_weights::Weight weight;
    Mood mood;
    bool active;
    scale::Result<scale::Unit, Stage> outcome;
    NUV_RECORD(Report,
               NUV_FIELD(updatedAt, scale::OptionCodec<scale::U32Codec>),
               NUV_FIELD(topics, scale::VecCodec<primitive_types::H256Codec>),
               NUV_FIELD(weight, sp_weights::WeightCodec),
               NUV_FIELD(mood, MoodCodec),
               NUV_FIELD(active, scale::BoolCodec),
               NUV_FIELD(outcome, StageResultCodec));
};
using ReportCodec = support::RecordCodec<Report>;

// Shaped like an event enum: named fields, one of them a C++ keyword.
struct Event {
    struct Forced {
        scale::BigInt old;
        scale::BigInt new_;
        // NUV_FIELD_AS separates the JSON key from the member name: new_ is needed in C++, while
        // the key reads "new".
        NUV_VARIANT(Forced, 0,
                    NUV_FIELD(old, scale::U128Codec),
                    NUV_FIELD_AS(new_, "new", scale::U128Codec));
    };
    // Index 3 leaves 1 and 2 unused on purpose, for the unknown index check. FixedBytesCodec<4>
    // writes exactly four bytes and no length.
    struct Moved {
        Bytes who;
        NUV_VARIANT(Moved, 3, NUV_FIELD(who, scale::FixedBytesCodec<4>));
    };
    // Has the same field and codec as Moved, so a comparison of the payload alone would wrongly
    // call the two equal.
    struct Kept {
        Bytes who;
        NUV_VARIANT(Kept, 4, NUV_FIELD(who, scale::FixedBytesCodec<4>));
    };
    NUV_DATA_ENUM(Event, Forced, Moved, Kept);
};
using EventCodec = support::DataEnumCodec<Event>;

// Shaped like a pallet call enum: encode only, snake_case keys, placeholders.
struct Call {
    // A placeholder has a name and an index but cannot be encoded: encode and sizeHint throw
    // ArgumentError, while toJson still gives {"register_model": null}.
    struct RegisterModel {
        NUV_PLACEHOLDER_VARIANT(RegisterModel, 0, "register_model");
    };
    struct Chill {
        NUV_VARIANT_AS(Chill, 6, "chill");
    };
    // The string in NUV_VARIANT_AS replaces the struct name as JSON key. The amount uses the
    // compact form, so the encoded length depends on its size.
    struct TransferAllowDeath {
        sp_runtime::MultiAddress dest;
        scale::BigInt value;
        NUV_VARIANT_AS(TransferAllowDeath, 2, "transfer_allow_death",
                       NUV_FIELD(dest, sp_runtime::MultiAddressCodec),
                       NUV_FIELD(value, scale::CompactU128Codec));
    };
    NUV_ENCODE_ONLY_DATA_ENUM(Call, RegisterModel, Chill, TransferAllowDeath);
};
using CallCodec = support::DataEnumCodec<Call>;

// Shaped like RuntimeCall: pallets holding their encode-only calls.
struct RuntimeCall {
    // The inner call is the unnamed value, so its bytes follow this variant's index byte directly
    // and its JSON sits directly under "Balances".
    struct Balances {
        Call value;
        NUV_VARIANT(Balances, 2, NUV_VALUE(CallCodec));
    };
    NUV_ENCODE_ONLY_DATA_ENUM(RuntimeCall, Balances);
};
using RuntimeCallCodec = support::DataEnumCodec<RuntimeCall>;

// Checked at compile time: a RuntimeCall contains a Call, so it cannot be decodable while Call is
// not.
static_assert(!scale::Decoder<CallCodec> && !scale::Decoder<RuntimeCallCodec>, "calls have no decoder");
// The counterpart of the check above: it shows that the concept does accept an ordinary data enum,
// so the negated assertion is not true of everything.
static_assert(scale::Decoder<EventCodec>);

}  // namespace nuv::types::fixture

// Each type declared above with a record or data enum macro gets its definition here, at global
// scope. The enum form takes namespace and name as two arguments, the record form takes one
// qualified name. Mood, a plain enum, has no such line.
NUV_DEFINE_DATA_ENUM(nuv::types::fixture, Stage);
NUV_DEFINE_RECORD(nuv::types::fixture::Report);
NUV_DEFINE_DATA_ENUM(nuv::types::fixture, Event);
NUV_DEFINE_DATA_ENUM(nuv::types::fixture, Call);
NUV_DEFINE_DATA_ENUM(nuv::types::fixture, RuntimeCall);

namespace templates_test {

namespace {

using namespace nuv;
using namespace nuv::types::fixture;
using nuv::scale::BigInt;
using nuv::scale::JsonValue;
using nuv::scale::test::fromHex;
using nuv::scale::test::toHex;
namespace sp_runtime = nuv::types::sp_runtime;

using nuv::scale::test::failureText;

// Follows one variant with data and one without through decoding, access, JSON, equality and hash.
// Values that compare equal must hash equal, whether they were decoded or built directly.
TEST(DataEnum, VariantsWithAndWithoutData) {
    const Stage apply = scale::decode<StageCodec>(fromHex("0x0002000000"));
    ASSERT_TRUE(apply.is<Stage::ApplyExtrinsic>());
    EXPECT_EQ(apply.as<Stage::ApplyExtrinsic>()->value, 2u);
    EXPECT_EQ(apply.toJson(), JsonValue::single("ApplyExtrinsic", 2));
    EXPECT_EQ(apply, Stage(Stage::ApplyExtrinsic{2}));
    EXPECT_NE(apply, Stage(Stage::ApplyExtrinsic{3}));
    EXPECT_EQ(apply.hash(), Stage(Stage::ApplyExtrinsic{2}).hash());

    const Stage fin = scale::decode<StageCodec>(fromHex("0x01"));
    EXPECT_EQ(fin, Stage(Stage::Finalization{}));
    EXPECT_NE(fin, Stage(Stage::Initialization{}));
    EXPECT_EQ(fin.hash(), Stage(Stage::Finalization{}).hash());
    EXPECT_EQ(fin.toJson(), JsonValue::single("Finalization", nullptr));
    EXPECT_EQ(toHex(fin.encode()), "0x01");
    EXPECT_EQ(fin.sizeHint(), 1u);

    EXPECT_EQ(failureText([] { scale::decode<StageCodec>(fromHex("0x03")); }),
              "Stage: Invalid variant index: \"3\"");
}

TEST(DataEnum, NamedFieldsKeepTheirOrderAndKeys) {
    const Event forced = Event::Forced{.old = 1, .new_ = BigInt(1) << 127};
    EXPECT_EQ(forced.toJson(),
              JsonValue::single("Forced", JsonValue::object({{"old", BigInt(1)}, {"new", BigInt(1) << 127}})));
    const Bytes bytes = forced.encode();
    // One index byte plus two 16-byte integers; these fields are fixed width, so the small value 1
    // takes as much room as 2^127.
    EXPECT_EQ(bytes.size(), 33u);
    EXPECT_EQ(scale::decode<EventCodec>(bytes), forced);

    // Same fields, different variants: never equal.
    const Event moved = Event::Moved{{1, 2, 3, 4}};
    const Event kept = Event::Kept{{1, 2, 3, 4}};
    EXPECT_NE(moved, kept);
    EXPECT_EQ(moved.toJson(), JsonValue::single("Moved", JsonValue::object({{"who", JsonValue::list({1, 2, 3, 4})}})));
    EXPECT_EQ(toHex(kept.encode()), "0x0401020304");

    // Index gaps are unknown indices.
    EXPECT_EQ(failureText([] { scale::decode<EventCodec>(fromHex("0x01")); }),
              "Event: Invalid variant index: \"1\"");
}

TEST(DataEnum, EncodeOnlyCallsUseSnakeCaseKeysAndRefusePlaceholders) {
    const Bytes account = scale::test::sequence(32, 1);
    const Call transfer = Call::TransferAllowDeath{.dest = sp_runtime::MultiAddress::Id{account}, .value = 64};
    // 02 is the call's index, 00 the Id variant of the address, then come the 32 account bytes.
    // The amount 64 is the first that no longer fits a one-byte compact integer: 64 * 4 + 1 = 257
    // = 0x0101. The substr(2) drops the "0x" of the inner text.
    EXPECT_EQ(toHex(transfer.encode()), "0x0200" + toHex(account).substr(2) + "0101");
    // Adds up as 1 for the index, 1 + 32 for the address and 2 for the compact amount.
    EXPECT_EQ(transfer.sizeHint(), 36u);
    EXPECT_EQ(transfer.toJson(),
              JsonValue::single("transfer_allow_death",
                                JsonValue::object({{"dest", JsonValue::single("Id", JsonValue::bytes(account))},
                                                   {"value", BigInt(64)}})));
    const RuntimeCall outer = RuntimeCall::Balances{transfer};
    EXPECT_EQ(toHex(outer.encode()), "0x02" + toHex(transfer.encode()).substr(2));
    // Wrapping the call costs exactly one byte, the pallet index.
    EXPECT_EQ(outer.sizeHint(), 37u);
    EXPECT_EQ(outer.toJson(), JsonValue::single("Balances", transfer.toJson()));
    EXPECT_EQ(toHex(Call(Call::Chill{}).encode()), "0x06");
    EXPECT_EQ(Call(Call::Chill{}).toJson(), JsonValue::single("chill", nullptr));

    const Call placeholder = Call::RegisterModel{};
    // The message uses the C++ names of the enum and variant, not the snake_case key that the JSON
    // shows.
    const std::string unsupported = "Call: Unsupported \"Call.RegisterModel\" of type \"RegisterModel\"";
    EXPECT_EQ(failureText([&] { placeholder.encode(); }), unsupported);
    EXPECT_EQ(failureText([&] { placeholder.sizeHint(); }), unsupported);
    EXPECT_THROW(placeholder.encode(), ArgumentError);
    EXPECT_EQ(placeholder.toJson(), JsonValue::single("register_model", nullptr));
}

// A std::variant loses its value when building a new alternative throws after the old one was
// destroyed. encode and sizeHint must then report an ArgumentError-style text naming the type,
// with "valueless" where the variant name would stand.
TEST(DataEnum, ValuelessValueIsUnsupported) {
    // Converts to the new alternative inside emplace, after the old one is gone.
    struct Exploding {
        operator sp_runtime::MultiAddress::Raw() const { throw std::runtime_error("boom"); }
    };
    sp_runtime::MultiAddress address = sp_runtime::MultiAddress::Index{1};
    // The Exploding object itself is passed, so its conversion runs while emplace builds the Raw.
    // Converting it beforehand would throw too early and leave the Index value in place.
    EXPECT_THROW(address.value.emplace<sp_runtime::MultiAddress::Raw>(Exploding{}), std::runtime_error);
    ASSERT_TRUE(address.value.valueless_by_exception());
    const std::string unsupported =
        "MultiAddress: Unsupported \"MultiAddress.valueless\" of type \"MultiAddress\"";
    EXPECT_EQ(failureText([&] { address.encode(); }), unsupported);
    EXPECT_EQ(failureText([&] { address.sizeHint(); }), unsupported);
}

// Returns a fresh value on each call, so tests can alter a copy. Its encoding is 48 bytes long,
// and the byte offsets in the failure test depend on these exact contents.
Report sampleReport() {
    return Report{
        .updatedAt = 7,
        .topics = {Bytes(32, 0xab)},
        .weight = {.refTime = 5, .proofSize = 6},
        .mood = Mood::fundsUnavailable,
        .active = true,
        .outcome = scale::Result<scale::Unit, Stage>::failure(Stage::ApplyExtrinsic{9}),
    };
}

TEST(Record, FieldsInOrderThroughBytesJsonEqualityAndHash) {
    const Report report = sampleReport();
    std::string topic;
    for (int i = 0; i < 32; ++i) topic += "ab";
    // In order: 01 for a present optional and 07000000 for its u32; 04 for a list of one (1 * 4)
    // and the topic; 14 and 18 for the compact weights 5 and 6; 01 for the mood; 01 for true; then
    // 01 for the failed result, 00 for ApplyExtrinsic and 09000000 for its value.
    const std::string expected = "0x0107000000" "04" + topic + "1418" "01" "01" "010009000000";
    const Bytes bytes = report.encode();
    EXPECT_EQ(toHex(bytes), expected);
    EXPECT_EQ(ReportCodec::sizeHint(report), bytes.size());
    EXPECT_EQ(scale::decode<ReportCodec>(bytes), report);

    const JsonValue json = report.toJson();
    const JsonValue expectedJson = JsonValue::object({
        {"updatedAt", 7},
        {"topics", JsonValue::list({JsonValue::bytes(Bytes(32, 0xab))})},
        {"weight", JsonValue::object({{"refTime", BigInt(5)}, {"proofSize", BigInt(6)}})},
        {"mood", "FundsUnavailable"},
        {"active", true},
        {"outcome", JsonValue::single("Err", scale::HeldValue::of<Stage>(Stage::ApplyExtrinsic{9}, &StageCodec::toJson))},
    });
    // The expected side wraps the Stage in a HeldValue too, as toJson keeps a failure as a typed
    // value and does not flatten it at once.
    EXPECT_EQ(json, expectedJson);
    // The failure under "Err" is the enum value itself.
    const Stage* held = json.at("outcome").at("Err").held<Stage>();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, Stage(Stage::ApplyExtrinsic{9}));
    // expanded() replaces the held enum by its ordinary JSON, which gives the nested form {"Err":
    // {"ApplyExtrinsic": 9}}.
    EXPECT_EQ(json.at("outcome").expanded(), JsonValue::single("Err", JsonValue::single("ApplyExtrinsic", 9)));

    Report other = sampleReport();
    EXPECT_EQ(other, report);
    EXPECT_EQ(other.hash(), report.hash());
    // Needs hash and equality to agree: the two equal reports must fall together into one entry.
    std::unordered_set<Report, types::Hasher> set = {report, other};
    EXPECT_EQ(set.size(), 1u);
    // An empty optional keeps its key in the JSON with a null value, so readers can still look up
    // "updatedAt".
    other.updatedAt.reset();
    EXPECT_NE(other, report);
    EXPECT_TRUE(other.toJson().at("updatedAt").isNull());
    other = sampleReport();
    other.outcome = scale::Result<scale::Unit, Stage>::success({});
    EXPECT_NE(other, report);
    EXPECT_EQ(other.toJson().at("outcome"), JsonValue::single("Ok", nullptr));
}

// Damages single bytes of a valid encoding to show that a failure deep inside escapes from the
// outer decoder. In the list case at the end, 0c announces three elements (3 * 4), but the first
// one already runs out: 01 promises a u32 and only 07 00 00 follow.
TEST(Record, InnerFailuresEndTheWholeDecode) {
    const Bytes good = sampleReport().encode();
    Bytes badMood = good;
    // Skips the option flag, the u32, the list length, the one topic and two single-byte weights,
    // which lands on byte 40, the mood.
    badMood[1 + 4 + 1 + 32 + 2] = 5;
    EXPECT_EQ(failureText([&] { scale::decode<ReportCodec>(badMood); }), "Mood: Invalid variant index: \"5\"");
    Bytes badStage = good;
    // The encoding ends with the Stage index and its four-byte number, so the index is the fifth
    // byte from the end.
    badStage[good.size() - 5] = 7;
    EXPECT_EQ(failureText([&] { scale::decode<ReportCodec>(badStage); }), "Stage: Invalid variant index: \"7\"");
    // Leaves three of the four bytes of the last number, so all earlier fields decode before the
    // input runs out.
    const Bytes cut(good.begin(), good.end() - 1);
    EXPECT_THROW(scale::decode<ReportCodec>(cut), InputExhaustedError);
    // A list of three reports announced, with bytes for less than one.
    EXPECT_THROW(scale::decode<scale::VecCodec<ReportCodec>>(fromHex("0x0c01070000")), InputExhaustedError);
}

}  // namespace

}  // namespace templates_test
