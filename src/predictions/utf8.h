#pragma once
// Strict UTF-8 for text that comes from the chain or the user as bytes.

#include "base/bytes.h"

#include <optional>
#include <string>

namespace nuv::predictions {

// The code points of well-formed UTF-8, or nothing for any ill-formed
// sequence: stray continuation bytes, truncated sequences, overlong forms,
// surrogates and values above U+10FFFF.
std::optional<std::u32string> decodeUtf8Strict(ByteView bytes);

}  // namespace nuv::predictions
