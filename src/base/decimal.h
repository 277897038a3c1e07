#pragma once
// Decimal digit text as an exact integer, read by the program's own loop:
// cpp_int's string constructor reads "017" as octal, takes "0x" as hex and a
// sign, and throws its own error for "09".

#include <boost/multiprecision/cpp_int.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace nuv {

// Longest digit string read as an integer: a hostile text cannot make the
// conversion run for minutes (no value the program stores comes near it).
inline constexpr std::size_t kMaxDecimalDigits = 512;

// One or more of "0".."9" and nothing else (no sign, no white space), at most
// kMaxDecimalDigits of them; leading zeros count as zeros. Nothing otherwise.
std::optional<boost::multiprecision::cpp_int> parseDecimalDigits(std::string_view digits);

// "0", or a digit 1-9 followed by digits: the one form the program writes a
// non-negative integer in.
bool isCanonicalDecimal(std::string_view text);

// The value of a canonical decimal text within kMaxDecimalDigits; nothing for
// any other text.
std::optional<boost::multiprecision::cpp_int> parseCanonicalDecimal(std::string_view text);

}  // namespace nuv
