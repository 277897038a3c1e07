/*
 * Small helpers for tests that turn bytes into hex text and back, make patterned bytes and capture
 * the text of a failure. toHex writes what fromHex reads, so expected bytes can be given as
 * readable strings.
 */
#pragma once

#include "base/bytes.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nuv::scale::test {

// The what() of the failure the call throws, or "(no failure)".
template <class F>
std::string failureText(F&& f) {
    // Only std::exception is caught; anything else passes on to the caller.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// The 0x prefix is optional and digits may be of either case. "0x" alone gives no bytes, while an
// odd number of digits or a bad one throws, so a typing error in a test cannot pass unnoticed.
inline Bytes fromHex(std::string_view hex) {
    if (hex.starts_with("0x")) hex.remove_prefix(2);
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        throw std::invalid_argument("bad hex digit");
    };
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // The first digit is the high half: "1f" gives 1 << 4 | 15 = 31.
        out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return out;
}

// count bytes counting up from start (wrapping at 256).
inline Bytes sequence(std::size_t count, std::uint8_t start) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(start + i);
    return out;
}

inline std::string toHex(ByteView bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out = "0x";
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

}  // namespace nuv::scale::test
