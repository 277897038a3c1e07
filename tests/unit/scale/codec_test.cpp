/*
 * Exercises the SCALE codecs at the edges of their ranges and on damaged input. Codecs are used as
 * types with static functions: encodeTo appends to an Output, decode consumes an Input that tracks
 * its position, and sizeHint predicts the length. The free functions encode and decode do the same
 * for a whole buffer. Values that a codec cannot represent are expected to raise ArgumentError,
 * input that stops too early InputExhaustedError, and forms that are not allowed FormatError. Much
 * of the checking rests on a refused encode leaving earlier output untouched.
 */
#include "base/errors.h"
#include "scale/codec.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv;
using namespace nuv::scale;
using test::fromHex;
using test::toHex;

BigInt pow2(unsigned bits) {
    return powerOfTwo(bits);
}

// Returns how many bytes C writes for the value, or nullopt if C refuses it. On the way it checks
// that encodeTo, sizeHint and encode agree on what is refused, and that accepted values survive a
// round trip.
template <class C>
std::optional<std::size_t> encodedSize(const BigInt& value) {
    Output out;
    // The marker stands for output written earlier. After a refusal it must be the only byte left,
    // and it is taken off again from the size and from the decoded range.
    out.pushByte(0xaa);
    try {
        C::encodeTo(value, out);
    } catch (const ArgumentError&) {
        EXPECT_EQ(out.bytes(), Bytes{0xaa}) << "a refused encode wrote bytes";
        EXPECT_THROW(C::sizeHint(value), ArgumentError);
        EXPECT_THROW(encode<C>(value), ArgumentError);
        return std::nullopt;
    }
    EXPECT_EQ(C::sizeHint(value) + 1, out.size()) << "size hint differs from the bytes written";
    // What was written decodes back to the same value.
    Input in(ByteView(out.bytes()).subspan(1));
    EXPECT_EQ(C::decode(in), value);
    // Without this check a decoder that left some of the written bytes unread would pass.
    EXPECT_TRUE(in.atEnd());
    return out.size() - 1;
}

TEST(CompactCodec, BoundariesPerWidth) {
    // Expected encoded length for Compact<u32>, <u64>, <u128>; 0 = refused.
    struct Case {
        BigInt value;
        std::size_t u32, u64, u128;
    };
    // The short forms end at 2^6 - 1, 2^14 - 1 and 2^30 - 1 with 1, 2 and 4 bytes. Above that
    // comes one prefix byte plus as few value bytes as possible: 2^32 needs 5 + 1 = 6, 2^56 needs
    // 8 + 1 = 9 and 2^128 - 1 needs 16 + 1 = 17. The row 2^128 + 5 would come out as 5 if the high
    // bits were cut off.
    const Case cases[] = {
        {0, 1, 1, 1},
        {63, 1, 1, 1},
        {64, 2, 2, 2},
        {16383, 2, 2, 2},
        {16384, 4, 4, 4},
        {pow2(30) - 1, 4, 4, 4},
        {pow2(30), 5, 5, 5},
        {pow2(32) - 1, 5, 5, 5},
        {pow2(32), 0, 6, 6},
        {pow2(56), 0, 9, 9},
        {pow2(64) - 1, 0, 9, 9},
        {pow2(64), 0, 0, 10},
        {pow2(128) - 1, 0, 0, 17},
        {pow2(128), 0, 0, 0},
        {pow2(128) + 5, 0, 0, 0},
        {-1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.str());
        // 0 can stand for "refused" because even the shortest compact form takes one byte.
        auto expect = [](std::size_t n) { return n ? std::optional<std::size_t>(n) : std::nullopt; };
        EXPECT_EQ(encodedSize<CompactU32Codec>(c.value), expect(c.u32));
        EXPECT_EQ(encodedSize<CompactU64Codec>(c.value), expect(c.u64));
        EXPECT_EQ(encodedSize<CompactU128Codec>(c.value), expect(c.u128));
    }
}

TEST(CompactCodec, RefusesNonCanonicalAndOversizedForms) {
    struct Case {
        const char* hex;
        unsigned bits;
        const char* why;
    };
    // The low two bits of the first byte name the form. 0xfd00 is 253 in little-endian order, and
    // 253 >> 2 = 63, which belongs in one byte. In the big form the upper six bits plus 4 give the
    // number of value bytes: 0x07 gives 1 + 4 = 5, 0x33 gives 12 + 4 = 16, and 0x4f gives 19 + 4 =
    // 23, more than the 16 bytes of a u128.
    const Case cases[] = {
        {"0x0100", 32, "0 in the two-byte form"},
        {"0xfd00", 128, "63 in the two-byte form"},
        {"0x02000000", 64, "0 in the four-byte form"},
        {"0xfeff0000", 32, "16383 in the four-byte form"},
        {"0x03ffffff3f", 128, "2^30 - 1 in the big form"},
        {"0x0300000000", 32, "0 in the big form"},
        {"0x07ffffffff00", 64, "2^32 - 1 in five bytes"},
        {"0x070000000000", 64, "0 in five bytes"},
        {"0x3300000000000000000000000000000000", 128, "0 in seventeen bytes"},
        {"0x070000000001", 32, "five bytes for Compact<u32>"},
        {"0x17000000000000000001", 64, "nine bytes for Compact<u64>"},
        {"0x4f", 128, "23 bytes for Compact<u128>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Bytes bytes = fromHex(c.hex);
        // All three codecs decode to one type, so a single lambda can return from every branch.
        // Widths other than 32 and 64 go to the u128 codec.
        auto decode = [&] {
            Input in(bytes);
            switch (c.bits) {
                case 32: return CompactU32Codec::decode(in);
                case 64: return CompactU64Codec::decode(in);
                default: return CompactU128Codec::decode(in);
            }
        };
        EXPECT_THROW(decode(), FormatError);
    }
    // The shortest forms of the same values are accepted.
    EXPECT_EQ(decode<CompactU32Codec>(fromHex("0x0101")), 64);
    EXPECT_EQ(decode<CompactU64Codec>(fromHex("0x070000000001")), pow2(32));
}

TEST(FixedWidthCodec, RefusesValuesOutsideItsWidth) {
    Output out;
    out.pushByte(0xaa);
    EXPECT_THROW(U64Codec::encodeTo(pow2(64), out), ArgumentError);
    EXPECT_THROW(U64Codec::encodeTo(-1, out), ArgumentError);
    EXPECT_THROW(U128Codec::encodeTo(pow2(128), out), ArgumentError);
    EXPECT_THROW(U128Codec::encodeTo(pow2(128) + 5, out), ArgumentError);  // never as 5
    EXPECT_THROW(U128Codec::encodeTo(-1, out), ArgumentError);
    // One check covers the five refusals above, since a byte written by any of them would still be
    // here.
    EXPECT_EQ(out.bytes(), Bytes{0xaa});

    EXPECT_EQ(toHex(encode<U64Codec>(pow2(64) - 1)), "0xffffffffffffffff");
    EXPECT_EQ(toHex(encode<U128Codec>(pow2(128) - 1)), "0xffffffffffffffffffffffffffffffff");
}

TEST(Decode, FailsAsExhaustedWhenInputEndsInsideAValue) {
    struct Case {
        const char* what;
        const char* hex;
        // The std::function discards the decoded value, so codecs with different result types fit
        // in one table.
        std::function<void(Input&)> decode;
    };
    // Each input starts out valid and then stops short. In 0x0c6162 the prefix 0x0c gives a length
    // of 12 >> 2 = 3 but two bytes follow, and 0x08 announces two u64 elements where only one is
    // present.
    const Case cases[] = {
        {"bool from nothing", "0x", [](Input& in) { BoolCodec::decode(in); }},
        {"u32 from 3 bytes", "0x010203", [](Input& in) { U32Codec::decode(in); }},
        {"u64 from 7 bytes", "0x01020304050607", [](Input& in) { U64Codec::decode(in); }},
        {"u128 from 15 bytes", "0x000102030405060708090a0b0c0d0e", [](Input& in) { U128Codec::decode(in); }},
        {"compact two-byte form cut", "0x01", [](Input& in) { CompactU128Codec::decode(in); }},
        {"compact big form cut", "0x03ffff", [](Input& in) { CompactU128Codec::decode(in); }},
        {"[u8; 32] from 31 bytes", "0x00000000000000000000000000000000000000000000000000000000000000",
         [](Input& in) { FixedBytesCodec<32>::decode(in); }},
        {"Vec<u8> shorter than its length", "0x0c6162", [](Input& in) { BytesCodec::decode(in); }},
        {"Option<u32> cut after the tag", "0x01ffff", [](Input& in) { OptionCodec<U32Codec>::decode(in); }},
        {"Vec<u64> with one of two elements", "0x080100000000000000",
         [](Input& in) { VecCodec<U64Codec>::decode(in); }},
        {"Result cut after the tag", "0x01", [](Input& in) { ResultCodec<UnitCodec, U32Codec>::decode(in); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = fromHex(c.hex);
        Input in(bytes);
        EXPECT_THROW(c.decode(in), InputExhaustedError);
    }
}

TEST(Decode, CountBeyondTheInputFailsBeforeAllocating) {
    // 2^30 elements announced, 3 bytes left: each must fail at once as exhausted
    // rather than reserve room for a billion elements.
    const Bytes huge = fromHex("0x03000000400102");
    EXPECT_THROW(decode<VecCodec<U64Codec>>(huge), InputExhaustedError);
    EXPECT_THROW(decode<VecCodec<BoolCodec>>(huge), InputExhaustedError);
    // A Unit takes no bytes, so its elements would never run out of input by themselves. The count
    // must still be refused.
    EXPECT_THROW(decode<VecCodec<UnitCodec>>(huge), InputExhaustedError);
    EXPECT_THROW(decode<VecCodec<BytesCodec>>(huge), InputExhaustedError);
    EXPECT_THROW(decode<BytesCodec>(huge), InputExhaustedError);
    // 2^32 - 1 elements (the largest count) of 16 bytes each.
    EXPECT_THROW(decode<VecCodec<U128Codec>>(fromHex("0x03ffffffff00")), InputExhaustedError);
}

TEST(Encode, FailureLeavesTheOutputUnchanged) {
    const Bytes before = {0xaa, 0xbb};
    struct Case {
        const char* what;
        std::function<void(Output&)> encode;
    };
    // The bad part comes late in most rows, behind a count, tag or valid element. A codec that
    // wrote as it went and then threw would leave those bytes behind.
    const Case cases[] = {
        {"second u128 of a Vec out of range",
         [](Output& out) { VecCodec<U128Codec>::encodeTo({1, pow2(128) + 5}, out); }},
        {"present Option value out of range", [](Output& out) { OptionCodec<U64Codec>::encodeTo(pow2(64), out); }},
        {"second tuple member negative",
         [](Output& out) { TupleCodec<U32Codec, U64Codec>::encodeTo({1u, BigInt(-1)}, out); }},
        {"Result failure out of range",
         [](Output& out) {
             ResultCodec<UnitCodec, CompactU128Codec>::encodeTo(
                 Result<Unit, BigInt>::failure(pow2(128)), out);
         }},
        {"[u8; 32] given 31 bytes", [](Output& out) { FixedBytesCodec<32>::encodeTo(Bytes(31, 1), out); }},
        {"nested Vec whose last fixed array is short",
         [](Output& out) {
             VecCodec<FixedBytesCodec<4>>::encodeTo({Bytes(4, 1), Bytes(4, 2), Bytes(3, 3)}, out);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Output out;
        out.write(before);
        EXPECT_THROW(c.encode(out), ArgumentError);
        EXPECT_EQ(out.bytes(), before);
    }
}

TEST(Encode, SizeHintMatchesTheBytesAroundLengthSteps) {
    // The length prefix grows from 1 to 2 bytes between 63 and 64, and from 2 to 4 between 16383
    // and 16384. For 16384 bytes the hint must therefore be 4 + 16384 = 16388.
    for (std::size_t length : {0u, 63u, 64u, 16383u, 16384u}) {
        SCOPED_TRACE(length);
        const Bytes value(length, 7);
        EXPECT_EQ(BytesCodec::sizeHint(value), encode<BytesCodec>(value).size());
        const std::vector<bool> flags(length, true);
        EXPECT_EQ(VecCodec<BoolCodec>::sizeHint(flags), encode<VecCodec<BoolCodec>>(flags).size());
    }
}

TEST(Decode, AnyNonZeroTagOrBoolByteIsTrueOrPresent) {
    EXPECT_TRUE(decode<BoolCodec>(fromHex("0x02")));
    EXPECT_TRUE(decode<BoolCodec>(fromHex("0xff")));
    EXPECT_FALSE(decode<BoolCodec>(fromHex("0x00")));
    // Tag 2 is read as "present", just like 1, and the four bytes after it are the value 5. This
    // leniency does not extend to ResultCodec, which refuses tag 2.
    EXPECT_EQ(decode<OptionCodec<U32Codec>>(fromHex("0x0205000000")), std::optional<std::uint32_t>(5));
    // Re-encoding gives the canonical bytes.
    EXPECT_EQ(toHex(encode<BoolCodec>(true)), "0x01");
    EXPECT_EQ(toHex(encode<OptionCodec<U32Codec>>(5u)), "0x0105000000");
}

TEST(ResultCodec, TagsAndJson) {
    using Codec = ResultCodec<UnitCodec, U32Codec>;
    // The success value is a Unit, so the tag byte is the entire encoding.
    const auto ok = decode<Codec>(fromHex("0x00"));
    EXPECT_TRUE(ok.isOk());
    EXPECT_EQ(Codec::toJson(ok), JsonValue::single("Ok", nullptr));

    const auto failed = decode<Codec>(fromHex("0x0107000000"));
    ASSERT_FALSE(failed.isOk());
    EXPECT_EQ(failed.error(), 7u);
    // Asking a failure for its success value throws instead of returning a default.
    EXPECT_THROW(failed.okValue(), StateError);
    const JsonValue json = Codec::toJson(failed);
    // "Err" holds the failure value itself; its JSON form is available from it.
    ASSERT_NE(json.at("Err").held<std::uint32_t>(), nullptr);
    EXPECT_EQ(*json.at("Err").held<std::uint32_t>(), 7u);
    // The lookup goes by exact type: the value is held as a 32-bit integer, so asking for a BigInt
    // gives null although 7 would fit.
    EXPECT_EQ(json.at("Err").held<BigInt>(), nullptr);
    EXPECT_EQ(json.expanded(), JsonValue::single("Err", 7));
    EXPECT_EQ(toHex(encode<Codec>(failed)), "0x0107000000");

    EXPECT_THROW(decode<Codec>(fromHex("0x02")), FormatError);
}

TEST(Input, FailedReadKeepsThePosition) {
    const Bytes bytes = {1, 2, 3};
    Input in(bytes);
    in.readByte();
    // Two bytes are left and three are asked for. The failed read must not consume those two, so
    // that the shorter read below still gets them.
    EXPECT_THROW(in.read(3), InputExhaustedError);
    EXPECT_EQ(in.position(), 1u);
    EXPECT_EQ(toHex(in.read(2)), "0x0203");
    EXPECT_TRUE(in.atEnd());
}

}  // namespace
