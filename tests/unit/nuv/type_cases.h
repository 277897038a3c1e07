#pragma once

// Table-driven round trips of binding types: bytes, size hint, JSON, decode,
// equality and hash, and a check that a table names every variant of an enum.

#include "base/bytes.h"
#include "scale/codec.h"
#include "unit/scale/test_helpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nuv::types::test {

using scale::BigInt;
using scale::JsonValue;

using scale::test::failureText;

// Hex of bytes without the 0x prefix, for building expected encodings.
inline std::string hex(ByteView bytes) {
    return scale::test::toHex(bytes).substr(2);
}

// Little-endian hex of an unsigned value `width` bytes wide.
inline std::string le(const BigInt& value, std::size_t width) {
    std::string out;
    BigInt rest = value;
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < width; ++i) {
        const auto byte = static_cast<unsigned>(rest & 0xff);
        out += digits[byte >> 4];
        out += digits[byte & 0xf];
        rest >>= 8;
    }
    return out;
}

inline JsonValue one(std::string key, JsonValue value) {
    return JsonValue::single(std::move(key), std::move(value));
}

inline JsonValue obj(std::initializer_list<JsonValue::Member> members) {
    return JsonValue::object(members);
}

inline JsonValue bytesJson(ByteView bytes) {
    return JsonValue::bytes(bytes);
}

template <class T>
struct Case {
    T value;
    std::string hex;  // with or without 0x
    JsonValue json;
};

// Every case encodes to its bytes with an exact size hint, renders its JSON,
// and decodes from its bytes to an equal value with an equal hash.
template <class C>
void expectRoundTrips(const std::vector<Case<typename C::Value>>& cases) {
    for (const auto& c : cases) {
        const std::string expected = c.hex.starts_with("0x") ? c.hex : "0x" + c.hex;
        SCOPED_TRACE(expected);
        const Bytes bytes = scale::encode<C>(c.value);
        EXPECT_EQ(scale::test::toHex(bytes), expected);
        EXPECT_EQ(C::sizeHint(c.value), bytes.size());
        EXPECT_EQ(C::toJson(c.value), c.json);
        if constexpr (scale::Decoder<C>) {
            const auto decoded = scale::decode<C>(scale::test::fromHex(expected));
            EXPECT_EQ(decoded, c.value);
            EXPECT_EQ(C::hash(decoded), C::hash(c.value));
            EXPECT_EQ(C::toJson(decoded), c.json);
        }
    }
}

// The cases of a data enum's table hold each of its variants at least once.
template <class E>
void expectEveryVariant(const std::vector<Case<E>>& cases) {
    std::set<std::size_t> seen;
    for (const auto& c : cases) seen.insert(c.value.value.index());
    EXPECT_EQ(seen.size(), std::variant_size_v<typename E::Variant>) << E::className << " table misses a variant";
}

}  // namespace nuv::types::test
