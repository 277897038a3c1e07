#pragma once

// Byte builders for the AI-predictions tests: expected encodings are spelled
// field by field so a wrong width or field order shows up in the hex.

#include "base/bytes.h"
#include "scale/bigint.h"
#include "unit/scale/test_helpers.h"

#include <cstddef>
#include <exception>
#include <string>

namespace nuv::test::ai {

// `width` bytes of `value`, little-endian, as hex digits without a prefix.
inline std::string le(const scale::BigInt& value, unsigned width) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    scale::BigInt rest = value;
    for (unsigned i = 0; i < width; ++i) {
        const auto byte = static_cast<unsigned>(rest & 0xff);
        out += digits[byte >> 4];
        out += digits[byte & 0xf];
        rest >>= 8;
    }
    return out;
}

inline std::string u16(const scale::BigInt& v) { return le(v, 2); }
inline std::string u32(const scale::BigInt& v) { return le(v, 4); }
inline std::string u64(const scale::BigInt& v) { return le(v, 8); }
inline std::string u128(const scale::BigInt& v) { return le(v, 16); }

inline std::string repeat(const std::string& hex, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += hex;
    return out;
}

inline std::string hexOf(ByteView bytes) { return scale::test::toHex(bytes).substr(2); }

inline scale::BigInt pow2(unsigned bits) { return scale::BigInt(1) << bits; }
inline scale::BigInt nuvUnits(unsigned nuvt) {
    scale::BigInt unit = 1;
    for (int i = 0; i < 18; ++i) unit *= 10;
    return unit * nuvt;
}

using scale::test::failureText;

}  // namespace nuv::test::ai
