/*
 * Turns decoded JSON into typed values and throws a FormatError for content that does not fit. The
 * usual path is strictMap first, to prove that an object has exactly the expected keys, then one
 * reader per key. Most readers fetch with map.at and rely on that proof, since a missing key would
 * otherwise raise the JSON library's own exception. Small helpers share the rules for integers,
 * required text and times, and nothing is kept between calls.
 */
#include "workspace/strict_json.h"

#include "base/decimal.h"
#include "base/errors.h"
#include "wallet/text.h"

#include <limits>

namespace nuv::workspace {

std::string requireReportText(std::string_view value, const std::string& name) {
    const std::string_view trimmed = wallet::trimWhitespace(value);
    // Tested after trimming, so a text of three spaces is refused, while the error quotes the
    // untrimmed input and keeps those spaces visible.
    if (trimmed.empty()) {
        throw ArgumentError(name, "Must not be empty", ArgumentError::quotedValue(std::string(value)));
    }
    return std::string(trimmed);
}

namespace detail {

namespace {

// The noreturn mark tells the compiler that control stops here; checkedText, for one, has no
// return after its catch block and depends on it.
[[noreturn]] void refuse(const std::string& text) { throw FormatError(text); }

// An empty list gives an empty string, so a shape error with nothing missing reads "missing: ,
// unknown: x".
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

// Integers the program can hold; a JSON integer beyond 64 signed bits is not one.
bool asInt(const Json& value, std::int64_t& out) {
    // Must come before the signed test, because the library also reports unsigned values as
    // integers and get would convert them without a range check. 9223372036854775807 passes; one
    // more is refused.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return false;
        out = std::int64_t(u);
        return true;
    }
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return true;
    }
    // Floating-point numbers end up here, so 1.0 is refused although its value is whole.
    return false;
}

// Translates the ArgumentError of the shared text rule into a FormatError, so blank text in stored
// JSON is reported like other malformed content.
std::string checkedText(const std::string& text, const std::string& key) {
    try {
        return requireReportText(text, key);
    } catch (const ArgumentError& e) {
        refuse(key + " is invalid: " + errorText(e));
    }
}

SessionTime readDateTime(const Json& value, const std::string& key) {
    if (!value.is_string()) refuse(key + " must be a UTC ISO-8601 string.");
    const auto& text = value.get_ref<const std::string&>();
    // The empty test guards back(), which is undefined on an empty string. Only a final Z counts
    // as UTC, so a time ending in +00:00 is refused even though it names the same instant.
    if (text.empty() || text.back() != 'Z') refuse(key + " must be a UTC ISO-8601 string.");
    const auto parsed = parseIsoDateTime(text);
    if (!parsed) refuse(key + " must be a valid UTC ISO-8601 string.");
    return *parsed;
}

}  // namespace

bool isDecimalText(std::string_view text) { return isCanonicalDecimal(text); }

std::optional<BigInt> signedDecimalValue(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    // Refuses "-0" so that zero has a single spelling. For "-5" the sign is removed, "5" is parsed
    // and the result negated.
    if (negative && text == "0") return std::nullopt;
    auto value = parseCanonicalDecimal(text);
    if (value && negative) *value = -*value;
    return value;
}

// Returns the argument itself, so the caller must keep that JSON value alive while using the
// result.
const Json& strictMap(const Json& value, const std::string& label, std::initializer_list<std::string_view> keys) {
    if (!value.is_object()) refuse(label + " must be a JSON object.");
    std::vector<std::string> missing, unknown;
    for (auto key : keys) {
        // A key holding null still counts as present, so nullable fields must be written out, not
        // omitted.
        if (!value.contains(std::string(key))) missing.emplace_back(key);
    }
    for (const auto& [key, element] : value.items()) {
        bool expected = false;
        for (auto k : keys) expected = expected || k == key;
        if (!expected) unknown.push_back(key);
    }
    // Both lists are complete before refusing, so one error shows the whole mismatch: expecting a
    // and b but finding a and c gives "missing: b, unknown: c".
    if (!missing.empty() || !unknown.empty()) {
        refuse(label + " has an invalid shape (missing: " + joined(missing) + ", unknown: " + joined(unknown) + ").");
    }
    return value;
}

std::string requiredString(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    if (!value.is_string()) refuse(key + " must be a string.");
    return checkedText(value.get_ref<const std::string&>(), key);
}

// Skips checkedText, so an empty text and outer spaces come back unchanged, unlike in
// requiredString.
std::string requiredStringAllowEmpty(const Json& map) {
    const Json& value = map.at("notes");
    if (!value.is_string()) refuse("notes must be a string.");
    return value.get<std::string>();
}

std::optional<std::string> nullableString(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    // Null is the one way to say "no value"; an empty or blank string is refused below.
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) refuse(key + " must be null or a string.");
    return checkedText(value.get_ref<const std::string&>(), key);
}

std::int64_t requiredInt(const Json& map, const std::string& key) {
    std::int64_t out = 0;
    if (!asInt(map.at(key), out)) refuse(key + " must be an integer.");
    return out;
}

std::optional<std::int64_t> nullableInt(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    if (value.is_null()) return std::nullopt;
    std::int64_t out = 0;
    if (!asInt(value, out)) refuse(key + " must be null or an integer.");
    return out;
}

std::int64_t requiredNonNegativeInt(const Json& map, const std::string& key) {
    const auto value = requiredInt(map, key);
    if (value < 0) refuse(key + " cannot be negative.");
    return value;
}

std::optional<std::int64_t> nullableNonNegativeInt(const Json& map, const std::string& key) {
    const auto value = nullableInt(map, key);
    if (value && *value < 0) refuse(key + " cannot be negative.");
    return value;
}

bool requiredBool(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    if (!value.is_boolean()) refuse(key + " must be a boolean.");
    return value.get<bool>();
}

SessionTime requiredDateTime(const Json& map, const std::string& key) { return readDateTime(map.at(key), key); }

std::optional<SessionTime> nullableDateTime(const Json& map, const std::string& key) {
    const auto found = map.find(key);
    // Uses find instead of at, so a missing key reads as null here, whereas the other nullable
    // readers need the key to exist.
    if (found == map.end() || found->is_null()) return std::nullopt;
    return readDateTime(*found, key);
}

// Keeps the ID as text, so one too large for 64 bits survives; "007" is refused for its leading
// zeros.
std::optional<std::string> nullableDecimalId(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string() || !isDecimalText(value.get_ref<const std::string&>())) {
        refuse(key + " must be null or a non-negative decimal ID.");
    }
    return value.get<std::string>();
}

BigInt requiredBigInt(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    std::optional<BigInt> read;
    // Only strings are parsed: "5" is accepted, the JSON number 5 is refused.
    if (value.is_string()) read = parseCanonicalDecimal(value.get_ref<const std::string&>());
    if (!read) refuse(key + " must be a non-negative decimal string.");
    return *std::move(read);
}

// Checks the array alone; its elements are left to the caller, as stringList does below.
const Json& objectList(const Json& value, const std::string& label) {
    if (!value.is_array()) refuse(label + " must be a JSON array.");
    return value;
}

std::vector<std::string> stringList(const Json& value, const std::string& label) {
    objectList(value, label);
    std::vector<std::string> out;
    for (const auto& element : value) {
        if (!element.is_string()) refuse(label + " must contain only strings.");
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::vector<std::pair<std::string, BigInt>> bigIntMap(const Json& value, const std::string& label) {
    if (!value.is_object()) refuse(label + " must be a JSON object.");
    std::vector<std::pair<std::string, BigInt>> out;
    for (const auto& [key, element] : value.items()) {
        // The key is trimmed only for this test and stored as written, so outer spaces in an
        // address are kept.
        if (wallet::trimWhitespace(key).empty()) refuse(label + " contains an invalid address.");
        std::optional<BigInt> balance;
        if (element.is_string()) balance = parseCanonicalDecimal(element.get_ref<const std::string&>());
        if (!balance) refuse(label + " contains an invalid balance.");
        out.emplace_back(key, *std::move(balance));
    }
    return out;
}

}  // namespace detail

}  // namespace nuv::workspace
