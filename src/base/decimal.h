#pragma once
// Decimal and hex digit text as an exact integer, read by the program's own
// loops (one for each base, used by every reader of integer text): cpp_int's
// string constructor reads "017" as octal, takes "0x" as hex and a sign, and
// throws its own error for "09".

#include <boost/multiprecision/cpp_int.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv {

// Longest digit string read as an integer: a hostile text cannot make the
// conversion run for minutes (no value the program stores comes near it).
inline constexpr std::size_t kMaxDecimalDigits = 512;

// The same range in hex: every value of at most 425 hex digits has at most
// 512 decimal ones, so whatever is read can be written and read back.
inline constexpr std::size_t kMaxHexDigits = 425;

// One or more of "0".."9" and nothing else (no sign, no white space), at most
// kMaxDecimalDigits of them; leading zeros count as zeros. Nothing otherwise.
std::optional<boost::multiprecision::cpp_int> parseDecimalDigits(std::string_view digits);

// One or more hex digits of either case and nothing else, at most
// kMaxHexDigits of them. Nothing otherwise.
std::optional<boost::multiprecision::cpp_int> parseHexDigits(std::string_view digits);

// "0x" or "0X" and hex digits, or decimal digits, each within its bound. No
// sign, no white space. Nothing otherwise.
std::optional<boost::multiprecision::cpp_int> parseUnsignedInteger(std::string_view text);

// Integer text as people and other programs write it: an optional "+" or
// "-", then parseUnsignedInteger's form. Nothing otherwise.
std::optional<boost::multiprecision::cpp_int> parseSignedInteger(std::string_view text);

// parseSignedInteger's value when it lies in the signed 64-bit range.
std::optional<std::int64_t> parseSignedInt64(std::string_view text);

// "0", or a digit 1-9 followed by digits: the one form the program writes a
// non-negative integer in.
bool isCanonicalDecimal(std::string_view text);

// The value of a canonical decimal text within kMaxDecimalDigits; nothing for
// any other text.
std::optional<boost::multiprecision::cpp_int> parseCanonicalDecimal(std::string_view text);

}  // namespace nuv
