#pragma once

#include <string>
#include <string_view>

#include "base/bytes.h"

namespace nuv::crypto {

// Standard alphabet with "=" padding.
std::string base64Encode(ByteView bytes);

// Strict decode: standard alphabet, correct padding, no white space, no
// stray bits in the last character. Failures are FormatErrors.
Bytes base64Decode(std::string_view text);

}  // namespace nuv::crypto
