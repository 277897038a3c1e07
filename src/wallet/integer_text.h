#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::wallet {

// Integer text that the wallet reads back (a stored failure count, an id inside
// a prediction reference): white space around it, an optional sign, then
// decimal digits or "0x" followed by hexadecimal digits (at most
// kMaxDecimalDigits or kMaxHexDigits of them), within the signed 64-bit range.
// Anything else gives no value.
std::optional<std::int64_t> parseIntegerText(std::string_view text);

// Removes ASCII white space at both ends.
std::string_view trimAscii(std::string_view text);

}  // namespace nuv::wallet
