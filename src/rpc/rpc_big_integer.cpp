/*
 * Converts between JSON values and arbitrary-size integers with no double in between. Reading
 * tries native JSON integers first, then big integer literals, then strings; writing uses a plain
 * 64-bit JSON integer where one fits and a literal otherwise.
 */
#include "rpc/rpc_big_integer.h"

#include "base/decimal.h"
#include "base/errors.h"

#include <cstdint>
#include <limits>
#include <string>

namespace nuv::rpc {

std::optional<BigUint> tryReadUnsignedBigInt(const Json& value) {
    // is_number_integer is also true for unsigned values, so this test comes first: 2^63 read as
    // int64_t would turn negative and be refused.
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
        if (view.size() >= 2 && view[0] == '0' && view[1] == 'x') return parseHexDigits(view.substr(2));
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
    // BigUint is a signed type, so negatives can arrive: -5 becomes a plain integer, while 2^64
    // falls through to a literal.
    if (value < 0 && value >= std::numeric_limits<std::int64_t>::min()) {
        return Json(value.convert_to<std::int64_t>());
    }
    return makeBigIntegerLiteral(value.str());
}

}  // namespace nuv::rpc
