#pragma once
// JSON as it travels to and from the node. Integer literals that do not fit
// 64 bits are kept exactly: the parser stores them as a "big integer literal"
// (a binary value of a private subtype holding the decimal text), a form that
// JSON text itself can never produce. Everything else is plain ordered_json.

#include "base/json_text.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace nuv::rpc {

using Json = nlohmann::ordered_json;

// Reads one frame (readJsonText). Integer literals beyond 64 bits become big
// integer literals; all other values parse as a JSON parser reads them. Text
// that is not JSON or nests deeper than kMaxJsonNesting throws the reader's
// JsonTextError.
Json readRpcJson(std::string_view text);
// The same, with nothing for text the reader refuses.
std::optional<Json> parseRpcJson(std::string_view text);

// A big integer literal: its exact decimal text ("-" allowed for negatives).
bool isBigIntegerLiteral(const Json& value);
// The decimal text of a big integer literal; empty for any other value.
std::string bigIntegerLiteralText(const Json& value);
// Builds a big integer literal from decimal text ("-"? digits). The text is
// not checked beyond that shape; throws nuv::ArgumentError otherwise.
Json makeBigIntegerLiteral(std::string_view decimalText);

// True for JSON integers of either signedness and for big integer literals.
bool isJsonInteger(const Json& value);

// Compact JSON text; big integer literals are written as their digits, so a
// parsed frame prints back unchanged. Invalid UTF-8 in strings throws
// nlohmann's type_error (outgoing frames must be valid).
std::string dumpRpcJson(const Json& value);

// The same for messages and logs: invalid UTF-8 is replaced, never thrown.
std::string dumpRpcJsonLenient(const Json& value);

}  // namespace nuv::rpc
