#include "rpc/rpc_big_integer.h"

#include "base/decimal.h"
#include "base/errors.h"

#include <cstdint>
#include <limits>
#include <string>

namespace nuv::rpc {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Own digit loops: cpp_int's string constructor reads a leading 0 as octal.
std::optional<BigUint> parseHex(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxHexIntegerDigits) return std::nullopt;
    BigUint result = 0;
    std::uint64_t chunk = 0;
    unsigned bits = 0;
    for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        chunk = (chunk << 4) | static_cast<std::uint64_t>(d);
        bits += 4;
        if (bits == 60) {
            result = (result << bits) + chunk;
            chunk = 0;
            bits = 0;
        }
    }
    if (bits != 0) result = (result << bits) + chunk;
    return result;
}

}  // namespace

std::optional<BigUint> tryReadUnsignedBigInt(const Json& value) {
    if (value.is_number_unsigned()) return BigUint(value.get<std::uint64_t>());
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < 0) return std::nullopt;
        return BigUint(v);
    }
    if (isBigIntegerLiteral(value)) return parseDecimalDigits(bigIntegerLiteralText(value));
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::string_view view(text);
        if (view.size() >= 2 && view[0] == '0' && view[1] == 'x') return parseHex(view.substr(2));
        return parseDecimalDigits(view);
    }
    return std::nullopt;
}

BigUint readUnsignedBigInt(const Json& value, std::string_view label) {
    auto result = tryReadUnsignedBigInt(value);
    if (!result) throw StateError(std::string(label) + " is not an unsigned integer.");
    return *std::move(result);
}

Json bigIntegerJson(const BigUint& value) {
    if (value >= 0 && value <= std::numeric_limits<std::uint64_t>::max()) {
        return Json(value.convert_to<std::uint64_t>());
    }
    if (value < 0 && value >= std::numeric_limits<std::int64_t>::min()) {
        return Json(value.convert_to<std::int64_t>());
    }
    return makeBigIntegerLiteral(value.str());
}

}  // namespace nuv::rpc
