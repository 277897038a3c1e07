#pragma once

#include <string>
#include <string_view>

#include "base/bytes.h"

namespace nuv::crypto {

enum class HexPrefix {
    Optional,   // "0x" may stand in front
    Required,   // "0x" must stand in front
    Forbidden,  // bare digits only
};

// Lower-case hex, with "0x" in front unless `withPrefix` is false.
std::string toHex(ByteView bytes, bool withPrefix = true);

// Strict decode: an even number of hex digits (either case) and nothing else
// besides the prefix rule. Failures are FormatErrors whose text never repeats
// the input (which may be a key).
Bytes fromHex(std::string_view text, HexPrefix prefix = HexPrefix::Optional);

}  // namespace nuv::crypto
