#pragma once
// The JSON text of a stored value, read only in the form a JSON writer gives
// it: a UTF-8 byte-order mark, a key given twice in one object and a number
// beyond the range of a double are refused as well as text that is not JSON
// (a standard parser lets the first pass, lets the last of two keys win and
// throws its own error for the third).

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nuv::predictions {

// The value; FormatError with the reason otherwise ("the key "x" appears
// twice in one object.", or the parser's description of a syntax error), and
// StoredJsonTooDeepError when arrays and objects nest deeper than maxDepth.
nlohmann::ordered_json parseStoredJson(std::string_view text, std::size_t maxDepth = SIZE_MAX);

class StoredJsonTooDeepError : public FormatError {
public:
    StoredJsonTooDeepError() : FormatError("the text nests too deeply.") {}
};

}  // namespace nuv::predictions
