#pragma once

#include <string_view>

namespace nuv::wallet {

// Removes white space at both ends: ASCII white space and the Unicode space
// characters (no-break space, the em/en spaces, line and paragraph
// separators, the ideographic space, the byte-order mark) in UTF-8.
std::string_view trimWhitespace(std::string_view text);

}  // namespace nuv::wallet
