/*
 * Pins the wire and JSON forms of the types that several pallets share: addresses, plain enums,
 * weights, 32-byte arrays and pairs. Values are encoded, compared with hand-written SCALE hex,
 * then decoded again and compared with the start value, so an error made the same way in both
 * directions still shows. Failing input is covered too: bad arguments to an encoder raise
 * ArgumentError, short input raises InputExhaustedError, and unknown enum indexes give a text that
 * starts with the type name. The tests share no mutable state and can run in any order.
 */
#include "base/errors.h"
#include "nuv/types/frame_support/dispatch.h"
#include "nuv/types/frame_support/traits/tokens/misc.h"
#include "nuv/types/primitive_types/h256.h"
#include "nuv/types/sp_consensus_grandpa/app.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/sp_runtime/multiaddress.h"
#include "nuv/types/sp_weights/weight_v2.h"
#include "nuv/types/tuples_1.h"
#include "unit/scale/test_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shared_types_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using nuv::scale::BigInt;
using nuv::scale::JsonValue;
using sp_runtime::MultiAddress;
using sp_runtime::MultiAddressCodec;
using nuv::scale::test::fromHex;
using nuv::scale::test::sequence;
using nuv::scale::test::toHex;

using nuv::scale::test::failureText;

TEST(MultiAddress, EveryVariantRoundTripsByteForByte) {
    const Bytes a32 = sequence(32, 1);
    const Bytes a20 = sequence(20, 0x40);
    struct Case {
        MultiAddress address;
        std::string hex;
        JsonValue json;
    };
    // Each hex string is one variant index byte followed by the payload. Index 1 is a compact, 1
    // << 2 = 0x04. The largest u32 no longer fits the shorter compact modes, so it takes the
    // prefix 0x03 and four value bytes. Raw carries a compact length first: three bytes give 3 <<
    // 2 = 0x0c, and an empty list gives 0x00. The fixed-size variants carry no length.
    const Case cases[] = {
        {MultiAddress::Id{a32}, "0x00" + toHex(a32).substr(2), JsonValue::single("Id", JsonValue::bytes(a32))},
        {MultiAddress::Index{1}, "0x0104", JsonValue::single("Index", BigInt(1))},
        // The runtime's account index is a u32: Compact<u32>, never a wider compact.
        {MultiAddress::Index{(BigInt(1) << 32) - 1}, "0x0103ffffffff",
         JsonValue::single("Index", (BigInt(1) << 32) - 1)},
        {MultiAddress::Raw{toBytes("abc")}, "0x020c616263", JsonValue::single("Raw", JsonValue::list({97, 98, 99}))},
        {MultiAddress::Raw{{}}, "0x0200", JsonValue::single("Raw", JsonValue::List{})},
        {MultiAddress::Address32{a32}, "0x03" + toHex(a32).substr(2),
         JsonValue::single("Address32", JsonValue::bytes(a32))},
        {MultiAddress::Address20{a20}, "0x04" + toHex(a20).substr(2),
         JsonValue::single("Address20", JsonValue::bytes(a20))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes bytes = c.address.encode();
        EXPECT_EQ(toHex(bytes), c.hex);
        // sizeHint must be the exact encoded size here, not merely an upper bound.
        EXPECT_EQ(c.address.sizeHint(), bytes.size());
        EXPECT_EQ(c.address.toJson(), c.json);
        scale::Input in(bytes);
        EXPECT_EQ(MultiAddressCodec::decode(in), c.address);
        // Decoding must use up the whole input; a decoder that stopped early could still return an
        // equal value.
        EXPECT_TRUE(in.atEnd());
    }
    // One index byte plus the payload: 1 + 32 = 33, and 1 + 20 = 21 below.
    EXPECT_EQ(MultiAddress(MultiAddress::Id{a32}).sizeHint(), 33u);
    EXPECT_EQ(MultiAddress(MultiAddress::Address20{a20}).sizeHint(), 21u);
}

// Variants 0 to 4 exist, so 5 is the first unknown index. 255 shows that the byte is printed as an
// unsigned decimal number.
TEST(MultiAddress, UnknownIndexFailsWithTheClassName) {
    EXPECT_EQ(failureText([] { scale::decode<MultiAddressCodec>(fromHex("0x05")); }),
              "MultiAddress: Invalid variant index: \"5\"");
    EXPECT_EQ(failureText([] { scale::decode<MultiAddressCodec>(fromHex("0xff")); }),
              "MultiAddress: Invalid variant index: \"255\"");
    // Index 0 selects Id, which needs 32 bytes, but 62 zero digits supply only 31. The index is
    // valid, so the failure is a lack of input and not a bad variant.
    EXPECT_THROW(scale::decode<MultiAddressCodec>(fromHex("0x00" + std::string(62, '0'))), InputExhaustedError);
}

TEST(MultiAddress, IdOfWrongLengthWritesNothing) {
    const MultiAddress shortId = MultiAddress::Id{Bytes(31, 7)};
    scale::Output out;
    // The marker byte stands for output already written by an enclosing encoder. It must be the
    // only byte left after the failure, so the length has to be checked before the variant index
    // is pushed.
    out.pushByte(0x99);
    EXPECT_THROW(MultiAddressCodec::encodeTo(shortId, out), ArgumentError);
    EXPECT_EQ(out.bytes(), Bytes{0x99});
    EXPECT_THROW(shortId.encode(), ArgumentError);
    // The accepted range is 0 to 2^32 - 1; this line and the next try the nearest value outside
    // each end.
    EXPECT_THROW(MultiAddress(MultiAddress::Index{-1}).encode(), ArgumentError);
    EXPECT_THROW(MultiAddress(MultiAddress::Index{BigInt(1) << 32}).encode(), ArgumentError);
    // After index byte 0x01 comes compact prefix 0x17, which announces (0x17 >> 2) + 4 = 9 value
    // bytes. They spell 2^64, well formed as a compact but too wide for a u32.
    EXPECT_THROW(scale::decode<MultiAddressCodec>(fromHex("0x0117000000000000000001")), FormatError)
        << "an index above u32 does not decode";
}

TEST(MultiAddress, EqualBytesAreEqualWhateverListHoldsThem) {
    const Bytes first = sequence(32, 9);
    // A separate buffer with the same contents, so equality and hash have to look at the bytes and
    // not at where they are stored.
    const Bytes second(first.begin(), first.end());
    const MultiAddress a = MultiAddress::Id{first};
    const MultiAddress b = MultiAddress::Id{second};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The payload is identical and only the variant differs, so the variant must take part in the
    // comparison.
    EXPECT_NE(a, MultiAddress(MultiAddress::Address32{first}));
    EXPECT_NE(a, MultiAddress(MultiAddress::Id{sequence(32, 10)}));
    EXPECT_TRUE(a.is<MultiAddress::Id>());
    EXPECT_EQ(a.as<MultiAddress::Id>()->value, first);
    // Asking for a variant that is not held gives a null pointer rather than an exception.
    EXPECT_EQ(a.as<MultiAddress::Raw>(), nullptr);
    EXPECT_EQ(a.variantName(), "Id");
}

// Expected pairs must be listed in codec index order, because the position in the list is taken as
// the index byte.
template <class E>
void checkPlainEnum(const std::vector<std::pair<E, std::string>>& expected, const std::string& typeName) {
    SCOPED_TRACE(typeName);
    const auto all = values<E>();
    // A fatal check, since the loop below indexes both lists with the same counter.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto [value, name] = expected[i];
        EXPECT_EQ(all[i], value);
        EXPECT_EQ(codecIndex(value), i);
        EXPECT_EQ(jsonName(value), name);
        EXPECT_EQ(toJson(value), JsonValue(name));
        const Bytes bytes = scale::encode<support::PlainEnumCodec<E>>(value);
        EXPECT_EQ(bytes, Bytes{static_cast<std::uint8_t>(i)});
        EXPECT_EQ(scale::decode<support::PlainEnumCodec<E>>(bytes), value);
    }
    // The first index past the table, for example 3 for an enum with three values.
    const auto bad = static_cast<std::uint8_t>(expected.size());
    EXPECT_EQ(failureText([&] { scale::decode<support::PlainEnumCodec<E>>(Bytes{bad}); }),
              typeName + ": Invalid variant index: \"" + std::to_string(bad) + "\"");
}

TEST(PlainEnums, EveryValueRoundTripsWithItsNameAndIndex) {
    using frame_support::DispatchClass;
    using frame_support::Pays;
    using frame_support::traits::tokens::BalanceStatus;
    checkPlainEnum<DispatchClass>({{DispatchClass::normal, "Normal"},
                                   {DispatchClass::operational, "Operational"},
                                   {DispatchClass::mandatory, "Mandatory"}},
                                  "DispatchClass");
    checkPlainEnum<Pays>({{Pays::yes, "Yes"}, {Pays::no, "No"}}, "Pays");
    checkPlainEnum<BalanceStatus>({{BalanceStatus::free, "Free"}, {BalanceStatus::reserved, "Reserved"}},
                                  "BalanceStatus");

    const auto operational = scale::decode<frame_support::DispatchClassCodec>(fromHex("0x01"));
    EXPECT_EQ(operational, DispatchClass::operational);
    // The text form uses the C++ enumerator name, while the JSON name of the same value is
    // "Operational".
    EXPECT_EQ(textForm(operational), "DispatchClass.operational");
    EXPECT_EQ(textForm(BalanceStatus::reserved), "BalanceStatus.reserved");
    // A value outside the table is refused rather than written.
    EXPECT_THROW(scale::encode<frame_support::PaysCodec>(static_cast<Pays>(7)), ArgumentError);
}

TEST(Weight, BigValuesStayExactAndExtraBytesAreIgnored) {
    const BigInt max64 = (BigInt(1) << 64) - 1;
    const sp_weights::Weight weight{.refTime = max64, .proofSize = 64};
    EXPECT_EQ(weight.toJson(), JsonValue::object({{"refTime", max64}, {"proofSize", BigInt(64)}}));

    Bytes bytes = weight.encode();
    // 2^64 - 1 needs eight value bytes, so its prefix is ((8 - 4) << 2) | 3 = 0x13. 64 is too big
    // for the one-byte mode and becomes (64 << 2) | 1 = 0x0101, making 11 bytes in all.
    EXPECT_EQ(toHex(bytes), "0x13ffffffffffffffff0101");
    EXPECT_EQ(sp_weights::WeightCodec::sizeHint(weight), bytes.size());
    bytes.push_back(0xee);
    scale::Input in(bytes);
    EXPECT_EQ(sp_weights::WeightCodec::decode(in), weight);
    // The stray 0xee stays unread: the codec stops after its two fields and leaves it to the
    // caller to check for the end.
    EXPECT_EQ(in.remaining(), 1u);

    const sp_weights::Weight same{.refTime = max64, .proofSize = 64};
    EXPECT_EQ(weight.hash(), same.hash());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_NE(weight, (sp_weights::Weight{.refTime = max64, .proofSize = 65}));
    // Compact<u64> cannot carry 2^64.
    EXPECT_THROW((sp_weights::Weight{.refTime = max64 + 1, .proofSize = 0}).encode(), ArgumentError);
}

TEST(ByteArrays, ThirtyTwoBytesExactly) {
    const Bytes key = sequence(32, 0xa0);
    // A fixed-size array has no length prefix, so the encoded form equals the key itself.
    EXPECT_EQ(scale::encode<sp_core::AccountId32Codec>(key), key);
    EXPECT_EQ(scale::decode<primitive_types::H256Codec>(key), key);
    EXPECT_EQ(sp_consensus_grandpa::PublicCodec::toJson(key), JsonValue::bytes(key));
    EXPECT_THROW(scale::encode<sp_core::AccountId32Codec>(Bytes(33, 0)), ArgumentError);
    EXPECT_THROW(scale::decode<primitive_types::H256Codec>(Bytes(31, 0)), InputExhaustedError);
}

TEST(Tuple2, GrandpaAuthorityList) {
    using Authority = Tuple2Codec<sp_consensus_grandpa::PublicCodec, scale::U64Codec>;
    using Authorities = scale::VecCodec<Authority>;
    const Bytes k1 = sequence(32, 1);
    const Bytes k2 = sequence(32, 2);
    const std::string weightOne = "0100000000000000";
    // 0x08 is the compact count 2 (2 << 2). Each entry is a 32-byte key followed by its weight as
    // a fixed eight-byte little-endian u64, not a compact.
    const Bytes bytes = fromHex("0x08" + toHex(k1).substr(2) + weightOne + toHex(k2).substr(2) + weightOne);

    const auto list = scale::decode<Authorities>(bytes);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].first, k2);
    EXPECT_EQ(list[1].second, 1);
    EXPECT_EQ(Authorities::toJson(list),
              JsonValue::list({JsonValue::list({JsonValue::bytes(k1), BigInt(1)}),
                               JsonValue::list({JsonValue::bytes(k2), BigInt(1)})}));
    EXPECT_EQ(scale::encode<Authorities>(list), bytes);
    // Compares with a pair built on the spot, so the hash must depend on the contents alone.
    EXPECT_EQ(Authority::hash(list[0]), Authority::hash({k1, 1}));
}

}  // namespace

}  // namespace shared_types_test
