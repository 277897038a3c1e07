// Checks the codecs against the reference vectors in tests/vectors/scale.json.

#include "scale/codec.h"
#include "test_helpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace nuv;
using namespace nuv::scale;
using test::fromHex;
using test::toHex;

// Drives the codecs from one JSON file: the first test walks its "compact" list, the second its
// "entries" list. Each case turns a textual value into a C++ value and its hex into bytes, and
// both tests end in checkRoundTrip, which compares encoder, size hint and decoder with those
// bytes. For "entries" the type string picks a checker from a map, and an unknown type or account
// name ends the test instead of being skipped. The parsed JSON is the state both tests share.
nlohmann::json loadVectors() {
    const std::string path = std::string(NUV_VECTORS_DIR) + "/scale.json";
    std::ifstream file(path);
    if (!file) throw std::runtime_error("missing reference vectors: " + path);
    return nlohmann::json::parse(file);
}

// Parsed on the first call and kept for the whole run. If loading throws, the static stays
// uninitialised and the next call tries again, so each test reports a missing file itself.
const nlohmann::json& vectors() {
    static const nlohmann::json json = loadVectors();
    return json;
}

// Encodes `value` with C, checks the bytes and the size hint, then decodes the
// bytes back and checks that nothing is left over.
template <class C>
void checkRoundTrip(const typename C::Value& value, const Bytes& expected, const std::string& label) {
    SCOPED_TRACE(label);
    // Compared as hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(toHex(encode<C>(value)), toHex(expected));
    // The hint has to be exact here; an upper bound would fail.
    EXPECT_EQ(C::sizeHint(value), expected.size());
    // Decoding starts from the reference bytes, not from the encoder's output, so an encoder error
    // cannot be cancelled out by a matching decoder error.
    Input in(expected);
    EXPECT_EQ(C::decode(in), value);
    EXPECT_TRUE(in.atEnd());
}

TEST(ScaleVectors, CompactValues) {
    const auto& cases = vectors().at("compact");
    // Without this an empty list would pass with nothing checked.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        // The value is held as a string because a u128 does not fit the 64-bit integers of the
        // JSON library.
        const BigInt value(c.at("value").get<std::string>());
        const Bytes bytes = fromHex(c.at("encodedHex").get<std::string>());
        // Checks the vector against itself first: a truncated hex string stops the test before a
        // codec is blamed.
        ASSERT_EQ(bytes.size(), c.at("encodedLength").get<std::size_t>());
        checkRoundTrip<CompactU128Codec>(value, bytes, "Compact<u128> " + value.str());
        // The narrower widths take the same bytes while the value fits them.
        if (fitsUnsigned(value, 64)) checkRoundTrip<CompactU64Codec>(value, bytes, "Compact<u64> " + value.str());
        // 4294967296 needs 33 bits, so it is checked as u128 and u64 but not here.
        if (fitsUnsigned(value, 32)) checkRoundTrip<CompactU32Codec>(value, bytes, "Compact<u32> " + value.str());
    }
}

// The value descriptions of the vector file, turned into values per type.
Bytes byteRange(std::size_t count) {
    Bytes out(count);
    // The cast wraps at 256: index 255 gives ff, 256 gives 00 again, and a 300-byte range ends
    // with 299 - 256 = 43.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i);
    return out;
}

const Bytes kAlice = fromHex("0xd43593c715fdd31c61141abd04a99fd6822c8558854ccde39a5684e7a56da27d");

TEST(ScaleVectors, TypedEntries) {
    using Checker = std::function<void(const std::string& value, const Bytes& bytes, const std::string& label)>;
    // The argument is a tag that lets C be deduced. The constexpr branch keeps BigInt parsing away
    // from the built-in integers, which go through stoull.
    auto number = []<class C>(C) {
        return Checker([](const std::string& v, const Bytes& b, const std::string& l) {
            if constexpr (std::is_same_v<typename C::Value, BigInt>) {
                checkRoundTrip<C>(BigInt(v), b, l);
            } else {
                checkRoundTrip<C>(static_cast<typename C::Value>(std::stoull(v)), b, l);
            }
        });
    };
    auto optional = []<class C>(C, auto parse) {
        return Checker([parse](const std::string& v, const Bytes& b, const std::string& l) {
            using Value = typename C::Value;
            // Drops five leading characters and one trailing one, which fits the form Some(42):
            // eight characters, so substr(5, 2) gives 42. An empty Value stands for None.
            const Value value = v == "None" ? Value{} : Value{parse(v.substr(5, v.size() - 6))};
            checkRoundTrip<C>(value, b, l);
        });
    };
    auto parseBool = [](const std::string& v) { return v == "true"; };
    auto parseU32 = [](const std::string& v) { return static_cast<std::uint32_t>(std::stoul(v)); };
    auto parseU64 = [](const std::string& v) { return BigInt(v); };
    auto parseAlice = [](const std::string& v) {
        // The one account description known here; other text throws, so it cannot be checked
        // against the wrong key.
        if (v != "development //Alice") throw std::runtime_error("unexpected account " + v);
        return kAlice;
    };

    // Keys must match the file's type strings exactly. Option<bool> and OptionBool share a parser
    // but not a codec, as their encodings differ.
    const std::map<std::string, Checker> checkers = {
        {"u8", number(U8Codec{})},
        {"u16", number(U16Codec{})},
        {"u32", number(U32Codec{})},
        {"u64", number(U64Codec{})},
        {"u128", number(U128Codec{})},
        {"bool", Checker([](const std::string& v, const Bytes& b, const std::string& l) {
             checkRoundTrip<BoolCodec>(v == "true", b, l);
         })},
        {"Option<u32>", optional(OptionCodec<U32Codec>{}, parseU32)},
        {"Option<u64>", optional(OptionCodec<U64Codec>{}, parseU64)},
        {"Option<bool>", optional(OptionCodec<BoolCodec>{}, parseBool)},
        {"OptionBool", optional(OptionBoolCodec{}, parseBool)},
        {"Option<AccountId32>", optional(OptionCodec<FixedBytesCodec<32>>{}, parseAlice)},
        {"Vec<u8>", Checker([](const std::string& v, const Bytes& b, const std::string& l) {
             // Starts empty, which is already the value for "empty"; a description without a
             // branch throws.
             Bytes value;
             if (v == "bytes 01") value = {1};
             else if (v == "ASCII \"ab\"") value = toBytes("ab");
             else if (v == "63 bytes 00..3e") value = byteRange(63);
             else if (v == "64 bytes 00..3f") value = byteRange(64);
             else if (v == "300 bytes i mod 256") value = byteRange(300);
             else if (v != "empty") throw std::runtime_error("unexpected Vec<u8> case " + v);
             checkRoundTrip<BytesCodec>(value, b, l);
         })},
        {"Vec<u64>", Checker([](const std::string& v, const Bytes& b, const std::string& l) {
             std::vector<BigInt> value;
             if (v == "[1, 2]") value = {1, 2};
             else if (v != "[]") throw std::runtime_error("unexpected Vec<u64> case " + v);
             checkRoundTrip<VecCodec<U64Codec>>(value, b, l);
         })},
        {"Text", Checker([](const std::string& v, const Bytes& b, const std::string& l) {
             // Strips the surrounding quotes, so a quoted ab of four characters leaves two. Text
             // is checked with the byte codec.
             checkRoundTrip<BytesCodec>(toBytes(v.substr(1, v.size() - 2)), b, l);
         })},
        {"(u64,u32)", Checker([](const std::string& v, const Bytes& b, const std::string& l) {
             if (v != "(1, 2)") throw std::runtime_error("unexpected tuple case " + v);
             checkRoundTrip<TupleCodec<U64Codec, U32Codec>>({BigInt(1), 2u}, b, l);
         })},
        {"AccountId32", Checker([parseAlice](const std::string& v, const Bytes& b, const std::string& l) {
             checkRoundTrip<FixedBytesCodec<32>>(parseAlice(v), b, l);
         })},
    };

    const auto& entries = vectors().at("entries");
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries) {
        const std::string type = entry.at("type");
        const std::string value = entry.at("value");
        const auto checker = checkers.find(type);
        // Must come before the dereference below, since end() points at no checker.
        ASSERT_NE(checker, checkers.end()) << "no check for vector type " << type;
        checker->second(value, fromHex(entry.at("encodedHex").get<std::string>()), type + " " + value);
    }
}

}  // namespace
