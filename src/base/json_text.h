#pragma once
// The one reader of JSON text that the program did not just make itself:
// stored values (the account list, the activity history, the journal, the
// session checkpoint, cached nomination targets) and the node's frames.
//
// A JSON tree is copied, compared, written and walked by recursion, one call
// per level, so a text of a hundred thousand nested arrays (a few hundred kB)
// would end the process at its first copy. The value is therefore built here
// from the parser's events and never deeper than a bound: deeper text is
// refused before any of it is built. Every refusal is a JsonTextError in the
// program's own words, with the place in the text; the library's messages
// never reach a reader's error. Whatever the shape (keys given many times,
// objects that grow around deep values), a text costs time in proportion to
// its size: one UI thread reads every stored value and every node frame.
//
//   const Json value = readJsonText(stored);                           // as a JSON parser reads it
//   const Json value = readJsonText(stored, {.asWritten = true});      // only as a JSON writer writes it

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace nuv {

// How deep arrays and objects may nest in the JSON the program reads, unless
// a reader sets a bound of its own. Nothing the program or the node writes
// comes near it.
inline constexpr std::size_t kMaxJsonNesting = 512;

struct JsonReadRules {
    // Arrays and objects nested deeper than this are refused (JsonTooDeepError).
    std::size_t maxNesting = kMaxJsonNesting;
    // Only the form a JSON writer gives: a UTF-8 byte-order mark before the
    // text and a key given twice in one object are refused. Otherwise the
    // mark is skipped and the last value of a repeated key stands in the
    // place of its first.
    bool asWritten = false;
    // Integer literals beyond 64 bits, kept exactly in the value this makes of
    // the literal's text; without it they become doubles.
    nlohmann::ordered_json (*wideInteger)(std::string_view literal) = nullptr;
};

class JsonTextError : public FormatError {
public:
    using FormatError::FormatError;
};

// Also for text that breaks off or is malformed anywhere, once its brackets
// (outside strings) nest deeper than the bound: the deepest fault is told.
class JsonTooDeepError : public JsonTextError {
public:
    explicit JsonTooDeepError(std::size_t maxNesting)
        : JsonTextError("the JSON text nests deeper than " + std::to_string(maxNesting) + " levels.") {}
};

// Whether the text is a JSON integer literal: an optional "-" and digits.
bool isJsonIntegerLiteral(std::string_view text);

// The value of the text; JsonTextError otherwise: "the JSON text is empty.",
// "the JSON text is malformed at line 1, column 7.", "the JSON text ends
// before its value does (line 3, column 1).", "the number 1e999 is out of
// range.", "the key "id" appears twice in one object.", "a UTF-8 byte-order
// mark precedes the JSON text.", or JsonTooDeepError.
nlohmann::ordered_json readJsonText(std::string_view text, const JsonReadRules& rules = {});

}  // namespace nuv
