#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace nuv::crypto {

// Base58 with the Bitcoin alphabet; each leading zero byte is a leading "1".
std::string base58Encode(ByteView bytes);

// None when the text holds a character outside the alphabet.
std::optional<Bytes> base58Decode(std::string_view text);

}  // namespace nuv::crypto
