#pragma once

// Strict readers of the controlled session's JSON: each takes a decoded value
// (or one key of an already checked object) and returns it typed, or refuses
// it with a format error that names the key. They never repair or default.

#include "workspace/session_values.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::workspace {

// The shared required-text rule: the value trimmed, or an argument error named
// `name` with "Must not be empty" and the untrimmed value.
std::string requireReportText(std::string_view value, const std::string& name);

namespace detail {

// An object with exactly the expected keys (the value itself, read only, in its key order).
const Json& strictMap(const Json& value, const std::string& label, std::initializer_list<std::string_view> keys);

std::string requiredString(const Json& map, const std::string& key);
std::string requiredStringAllowEmpty(const Json& map);  // "notes"
std::optional<std::string> nullableString(const Json& map, const std::string& key);
std::int64_t requiredInt(const Json& map, const std::string& key);
std::optional<std::int64_t> nullableInt(const Json& map, const std::string& key);
std::int64_t requiredNonNegativeInt(const Json& map, const std::string& key);
std::optional<std::int64_t> nullableNonNegativeInt(const Json& map, const std::string& key);
bool requiredBool(const Json& map, const std::string& key);
SessionTime requiredDateTime(const Json& map, const std::string& key);
std::optional<SessionTime> nullableDateTime(const Json& map, const std::string& key);
std::optional<std::string> nullableDecimalId(const Json& map, const std::string& key);
BigInt requiredBigInt(const Json& map, const std::string& key);
const Json& objectList(const Json& value, const std::string& label);
std::vector<std::string> stringList(const Json& value, const std::string& label);
std::vector<std::pair<std::string, BigInt>> bigIntMap(const Json& value, const std::string& label);

// "0", or a digit 1-9 followed by digits.
bool isDecimalText(std::string_view text);
// A decimal text, or "-" and a decimal text other than "0", as an integer
// (within the program's digit limit); nothing for any other text.
std::optional<BigInt> signedDecimalValue(std::string_view text);

}  // namespace detail

}  // namespace nuv::workspace
