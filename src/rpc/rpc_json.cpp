/*
 * Carries integers beyond 64 bits through parsing and printing without loss. The reader hands each
 * one to makeBigIntegerLiteral, which stores its digits in a binary value marked with a private
 * subtype, and writeJson recognises the mark and prints the digits back. The two dump functions
 * share that writer and differ only in how they treat invalid UTF-8.
 */
#include "rpc/rpc_json.h"

#include "base/errors.h"
#include "base/json_text.h"

namespace nuv::rpc {

namespace {

// Chosen to be unlikely in any other binary value; never produced by JSON text.
constexpr std::uint64_t kBigIntegerSubtype = 0x6e75766269676e74ULL;  // "nuvbignt"

// Walks objects and arrays itself because the library's dump() would print a nested literal as a
// binary object. With this walk [1,18446744073709551616] comes out as it went in. Recursion goes
// as deep as the value nests.
void writeJson(const Json& value, std::string& out, Json::error_handler_t onBadUtf8) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            // Wrapping the key in a Json value gets it quoted and escaped under the same UTF-8
            // policy as the values.
            out += Json(key).dump(-1, ' ', false, onBadUtf8);
            out += ':';
            writeJson(member, out, onBadUtf8);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            writeJson(element, out, onBadUtf8);
        }
        out += ']';
        return;
    }
    case Json::value_t::binary:
        if (isBigIntegerLiteral(value)) {
            out += bigIntegerLiteralText(value);
            return;
        }
        [[fallthrough]];
    default:
        out += value.dump(-1, ' ', false, onBadUtf8);
    }
}

}  // namespace

Json readRpcJson(std::string_view text) { return readJsonText(text, {.wideInteger = makeBigIntegerLiteral}); }

std::optional<Json> parseRpcJson(std::string_view text) {
    try {
        return readRpcJson(text);
    } catch (const JsonTextError&) {
        return std::nullopt;
    }
}

bool isBigIntegerLiteral(const Json& value) {
    // is_binary() has to be tested first, since get_binary() throws for other types.
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == kBigIntegerSubtype;
}

std::string bigIntegerLiteralText(const Json& value) {
    if (!isBigIntegerLiteral(value)) return {};
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

Json makeBigIntegerLiteral(std::string_view decimalText) {
    // writeJson copies these characters out unquoted and unescaped, so this check keeps other text
    // out of the JSON. Size is not tested: "5" is accepted too, and the result does not compare
    // equal to Json(5).
    if (!isJsonIntegerLiteral(decimalText)) {
        throw ArgumentError("A big integer literal must be decimal digits with an optional sign.");
    }
    return Json::binary(Json::binary_t::container_type(decimalText.begin(), decimalText.end()),
                        kBigIntegerSubtype);
}

bool isJsonInteger(const Json& value) {
    return value.is_number_integer() || isBigIntegerLiteral(value);
}

std::string dumpRpcJson(const Json& value) {
    std::string out;
    writeJson(value, out, Json::error_handler_t::strict);
    return out;
}

std::string dumpRpcJsonLenient(const Json& value) {
    std::string out;
    writeJson(value, out, Json::error_handler_t::replace);
    return out;
}

}  // namespace nuv::rpc
