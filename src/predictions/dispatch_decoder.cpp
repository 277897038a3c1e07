/*
 * Turns a transaction's events into a success, failure or unknown result, naming the dispatch
 * error where it can. decode picks out the system and sudo events and passes their payload to
 * decodeSudoResult or decodeDispatchError; a sudo error goes through decodeDispatchError too, and
 * module errors end in resolveModuleError or a generic name. The detail helpers absorb differences
 * in key spelling and value form, and give null or empty instead of throwing on unusable input.
 * Separately, plainEventFields turns decoded SCALE values into plain JSON.
 */
#include "predictions/dispatch_decoder.h"

#include "base/decimal.h"
#include "base/errors.h"
#include "nuv/types/pallet_ai_predictions/pallet/error.h"
#include "platform/crypto/hex.h"
#include "rpc/rpc_json.h"
#include "wallet/text.h"

#include <algorithm>
#include <limits>

namespace nuv::predictions {

namespace {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c); });
    return out;
}

// A JSON integer literal (digits after an optional "-") to 64 bits; beyond
// them, or beyond the digit bound, the end on its sign's side.
std::int64_t saturated(std::string_view literal) {
    if (const auto value = parseSignedInt64(literal)) return *value;
    using Limits = std::numeric_limits<std::int64_t>;
    // A failed parse is taken for overflow, so only integer literals may be passed in: other text
    // would come out as the maximum.
    return literal.starts_with('-') ? Limits::min() : Limits::max();
}

// The text form of a JSON value: a string as it is, anything else its JSON.
std::string textOf(const Json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    if (rpc::isBigIntegerLiteral(*value)) return rpc::bigIntegerLiteralText(*value);
    return value->dump(-1, ' ', false, Json::error_handler_t::replace);
}

RuntimeDispatchError moduleDispatchError(const Json& module) {
    // -1 stands for a missing or unreadable index; negative indexes are neither looked up nor
    // stored as palletIndex.
    const std::int64_t index = detail::asInt(detail::mapValueCaseInsensitive(module, "index")).value_or(-1);
    const std::vector<std::int64_t> bytes = detail::asBytes(detail::mapValueCaseInsensitive(module, "error"));
    std::optional<DecodedModuleError> named;
    if (index >= 0) named = DispatchEventDecoder::resolveModuleError(index, bytes);
    // Index 7 with error "0x03000000", if it resolves to no name, becomes "Pallet 7" and "Error
    // 3", with all four bytes kept.
    if (!named) {
        DecodedModuleError generic;
        generic.pallet = index == -1 ? "Unknown pallet" : "Pallet " + std::to_string(index);
        generic.error = bytes.empty() ? "Unknown error" : "Error " + std::to_string(bytes.front());
        if (index >= 0) generic.palletIndex = index;
        generic.errorBytes = bytes;
        named = std::move(generic);
    }
    return {"Module", std::move(named), std::nullopt};
}

// Declared ahead because plainObject and plainValue call each other for nested values.
Json plainValue(const scale::JsonValue& value);

Json plainObject(const scale::JsonValue::Object& members) {
    Json out = Json::object();
    for (const auto& [key, member] : members) out[key] = plainValue(member);
    return out;
}

Json plainValue(const scale::JsonValue& value) {
    if (value.isNull()) return nullptr;
    if (value.isBool()) return value.asBool();
    if (value.isInt()) return value.asInt();
    // Big integers become decimal text, so no digits are lost.
    if (value.isBigInt()) return scale::toDecimal(value.asBigInt());
    if (value.isString()) return value.asString();
    if (value.isList()) {
        Json out = Json::array();
        for (const auto& item : value.asList()) out.push_back(plainValue(item));
        return out;
    }
    if (value.isObject()) return plainObject(value.asObject());
    // Whatever matched no kind above is taken as a held value: its own JSON form goes through this
    // function again.
    return plainValue(value.asHeld().toJson());
}

}  // namespace

namespace detail {

// The result points into the map and is valid only as long as the map is. If several keys differ
// only in case, the first in the map's order wins.
const Json* mapValueCaseInsensitive(const Json& map, std::string_view key) {
    if (!map.is_object()) return nullptr;
    const std::string wanted = lowerAscii(key);
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (lowerAscii(it.key()) == wanted) return &it.value();
    }
    return nullptr;
}

// Keys are tried in the order given and must match in case. A key present with a null value still
// counts and ends the search.
const Json* firstPresent(const Json& map, std::initializer_list<std::string_view> keys) {
    if (!map.is_object()) return nullptr;
    for (const auto key : keys) {
        const auto it = map.find(std::string(key));
        if (it != map.end()) return &*it;
    }
    return nullptr;
}

std::optional<std::int64_t> asInt(const Json* value) {
    if (!value) return std::nullopt;
    // Tested before the general integer check, which also accepts unsigned values: 2^63 is capped
    // at 2^63 - 1 here, where a direct read would turn negative.
    if (value->is_number_unsigned()) {
        return static_cast<std::int64_t>(
            std::min(value->get<std::uint64_t>(), std::uint64_t(std::numeric_limits<std::int64_t>::max())));
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (rpc::isBigIntegerLiteral(*value)) return saturated(rpc::bigIntegerLiteralText(*value));
    if (value->is_null()) return std::nullopt;
    return parseSignedInt64(wallet::trimWhitespace(textOf(value)));
}

// Accepts an array of numbers, a single integer or hex text. Array items that are not integers are
// dropped, which moves later ones forward, and values are not limited to 0..255.
std::vector<std::int64_t> asBytes(const Json* value) {
    std::vector<std::int64_t> out;
    if (value && value->is_array()) {
        for (const auto& item : *value) {
            if (auto n = asInt(&item)) out.push_back(*n);
        }
        return out;
    }
    if (value && value->is_number_integer()) return {*asInt(value)};
    std::string text = textOf(value);
    std::string_view hex(text);
    if (hex.starts_with("0x")) hex.remove_prefix(2);
    // The prefix is already gone, since the parser is told to forbid it. Malformed hex leaves the
    // list empty, which callers treat as no error bytes.
    try {
        const Bytes bytes = crypto::fromHex(hex, crypto::HexPrefix::Forbidden);
        out.assign(bytes.begin(), bytes.end());
    } catch (const FormatError&) {
    }
    return out;
}

}  // namespace detail

TransactionDispatchResult DispatchEventDecoder::decode(const std::vector<LifecycleRelevantEvent>& events) {
    // These point into the caller's events. If a name occurs more than once, the last one counts.
    const LifecycleRelevantEvent *success = nullptr, *failed = nullptr, *sudid = nullptr;
    for (const auto& event : events) {
        const std::string name = lowerAscii(event.pallet() + "." + event.event());
        if (name == "system.extrinsicsuccess") success = &event;
        if (name == "system.extrinsicfailed") failed = &event;
        if (name == "sudo.sudid") sudid = &event;
    }
    // Failure is checked first and outweighs any success or sudo event. A missing error field
    // still gives a failure, with an unrecognized error.
    if (failed) {
        const Json* error = detail::firstPresent(failed->fields(), {"dispatchError", "dispatch_error", "error"});
        return {DispatchResultStatus::failure, decodeDispatchError(error ? *error : Json()), std::nullopt};
    }
    if (!success) return TransactionDispatchResult::unknown();
    // A sudo extrinsic can succeed while the call inside it fails, so with a Sudid event the inner
    // result decides.
    if (!sudid) return {DispatchResultStatus::success, std::nullopt, std::nullopt};
    const Json* result = detail::firstPresent(sudid->fields(), {"sudoResult", "sudo_result", "result"});
    SudoDispatchResult sudo = decodeSudoResult(result ? *result : Json());
    switch (sudo.status()) {
    // The error stays inside the sudo result; the outer error slot is empty.
    case DispatchResultStatus::failure: return {DispatchResultStatus::failure, std::nullopt, std::move(sudo)};
    case DispatchResultStatus::unknown: return TransactionDispatchResult::unknown();
    case DispatchResultStatus::success: break;
    }
    return {DispatchResultStatus::success, std::nullopt, std::move(sudo)};
}

SudoDispatchResult DispatchEventDecoder::decodeSudoResult(const Json& value) {
    if (!value.is_object()) return SudoDispatchResult::unknown();
    // Only the key's presence matters, so {"Ok": null} is a success.
    if (detail::mapValueCaseInsensitive(value, "ok")) return SudoDispatchResult::success();
    if (const Json* error = detail::mapValueCaseInsensitive(value, "err")) {
        return SudoDispatchResult::failure(decodeDispatchError(*error));
    }
    return SudoDispatchResult::unknown();
}

RuntimeDispatchError DispatchEventDecoder::decodeDispatchError(const Json& value) {
    if (value.is_string()) return {value.get<std::string>(), std::nullopt, std::nullopt};
    if (value.is_object()) {
        const Json* module = detail::mapValueCaseInsensitive(value, "module");
        if (module && module->is_object()) return moduleDispatchError(*module);
        // A single key names the error and its value is dropped: {"Token": "NoFunds"} gives
        // "Token". This also catches a "Module" whose value is not an object.
        if (value.size() == 1) return {value.begin().key(), std::nullopt, std::nullopt};
    }
    return RuntimeDispatchError::unrecognized();
}

std::optional<DecodedModuleError> DispatchEventDecoder::resolveModuleError(std::int64_t palletIndex,
                                                                           const std::vector<std::int64_t>& errorBytes) {
    using types::pallet_ai_predictions::pallet::Error;
    if (palletIndex != kAiPredictionsPalletIndex || errorBytes.empty()) return std::nullopt;
    const std::int64_t first = errorBytes.front();
    std::optional<Error> entry;
    // The range check must precede the narrowing, or 256 would wrap to 0 and take another error's
    // name. 300 gives "UnknownError300".
    if (first >= 0 && first <= 255) entry = types::fromCodecIndex<Error>(static_cast<std::uint8_t>(first));
    DecodedModuleError error;
    error.pallet = "AiPredictions";
    error.error = entry ? std::string(types::jsonName(*entry)) : "UnknownError" + std::to_string(first);
    error.palletIndex = kAiPredictionsPalletIndex;
    error.errorBytes = errorBytes;
    return error;
}

// Other values are wrapped, so 5 becomes {"value": 5}: the result is an object either way, as the
// key lookups above require.
Json plainEventFields(const scale::JsonValue& value) {
    if (value.isObject()) return plainObject(value.asObject());
    Json out = Json::object();
    out["value"] = plainValue(value);
    return out;
}

}  // namespace nuv::predictions
