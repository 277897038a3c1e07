#pragma once

#include "scale/bigint.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::workspace {

using Json = nlohmann::ordered_json;
using BigInt = scale::BigInt;
// UTC instants with microsecond resolution (the same type as platform::WallTime).
using SessionTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// "2025-03-01T14:05:09.123Z", with three more fraction digits only when the
// microseconds are not zero.
std::string utcIsoText(SessionTime time);

// Exactly the text utcIsoText writes; no value for any other.
std::optional<SessionTime> parseIsoDateTime(std::string_view text);

std::string decimalText(const BigInt& value);

// An optional value as JSON: the value, or null when absent.
inline Json nullableJson(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }
inline Json nullableJson(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(); }

// How deep session evidence may nest. The readers, walkers and the redactor
// recurse; stored text nested deeper is refused as it is read (readJsonText).
inline constexpr std::size_t kMaxEvidenceNesting = 128;

bool jsonNestsDeeperThan(const Json& value, std::size_t limit);

// A value of the program's own types on its way into public evidence: plain
// JSON, or a big integer, bytes, a time or an enum value that the evidence
// normaliser and the report redactor turn into JSON form.
class EvidenceValue {
public:
    struct EnumName {
        std::string name;
    };
    using Bytes = std::vector<std::uint8_t>;
    using List = std::vector<EvidenceValue>;
    using Map = std::vector<std::pair<std::string, EvidenceValue>>;
    using Variant = std::variant<Json, BigInt, Bytes, SessionTime, EnumName, List, Map>;

    EvidenceValue() : value_(Json()) {}
    EvidenceValue(Json json) : value_(std::move(json)) {}
    EvidenceValue(const char* text) : value_(Json(text)) {}
    EvidenceValue(std::string text) : value_(Json(std::move(text))) {}
    EvidenceValue(BigInt number) : value_(std::move(number)) {}
    EvidenceValue(Bytes bytes) : value_(std::move(bytes)) {}
    EvidenceValue(SessionTime time) : value_(time) {}
    EvidenceValue(EnumName name) : value_(std::move(name)) {}
    EvidenceValue(List list) : value_(std::move(list)) {}
    EvidenceValue(Map map) : value_(std::move(map)) {}

    const Variant& variant() const { return value_; }

private:
    Variant value_;
};

}  // namespace nuv::workspace
