/*
 * Reads digit text into exact big integers, gathering digits in a 64-bit word and folding each
 * full word into the cpp_int, so that big multiplications stay few. The signed reader strips a
 * sign and hands the rest to the unsigned one, which picks the hex or decimal loop by prefix. Text
 * that doesn't fit the form or the bound gives nullopt.
 */
#include "base/decimal.h"

#include <cstdint>
#include <limits>

namespace nuv {

std::optional<boost::multiprecision::cpp_int> parseDecimalDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxDecimalDigits) return std::nullopt;
    boost::multiprecision::cpp_int result = 0;
    // Eighteen digits at a time in a machine word.
    std::uint64_t chunk = 0;
    std::uint64_t scale = 1;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        chunk = chunk * 10 + static_cast<std::uint64_t>(c - '0');
        scale *= 10;
        // The chunk stays below scale, and scale stops at 10^18, so neither overflows 64 bits.
        if (scale == 1'000'000'000'000'000'000ULL) {
            result = result * scale + chunk;
            chunk = 0;
            scale = 1;
        }
    }
    // Digits left after the last full chunk: of 20 digits, the loop folds 18 and this folds two
    // with scale 100. A scale of 1 means none are pending.
    if (scale != 1) result = result * scale + chunk;
    return result;
}

std::optional<boost::multiprecision::cpp_int> parseHexDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxHexDigits) return std::nullopt;
    boost::multiprecision::cpp_int result = 0;
    // Fifteen digits at a time in a machine word.
    std::uint64_t chunk = 0;
    unsigned bits = 0;
    for (char c : digits) {
        std::uint64_t d;
        if (c >= '0' && c <= '9') {
            d = std::uint64_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = std::uint64_t(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = std::uint64_t(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        chunk = (chunk << 4) | d;
        bits += 4;
        // Fifteen digits fill 60 bits, so the shift by four never pushes a set bit out of the
        // word.
        if (bits == 60) {
            result = (result << bits) + chunk;
            chunk = 0;
            bits = 0;
        }
    }
    if (bits != 0) result = (result << bits) + chunk;
    return result;
}

std::optional<boost::multiprecision::cpp_int> parseUnsignedInteger(std::string_view text) {
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // A bare "0x" leaves an empty rest, which parseHexDigits refuses.
    return hex ? parseHexDigits(text.substr(2)) : parseDecimalDigits(text);
}

std::optional<boost::multiprecision::cpp_int> parseSignedInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only one sign was removed, so "+-5" fails in the digit loop, while "-0x1F" gives -31.
    auto value = parseUnsignedInteger(text);
    if (value && negative) *value = -*value;
    return value;
}

std::optional<std::int64_t> parseSignedInt64(std::string_view text) {
    using Limits = std::numeric_limits<std::int64_t>;
    const auto value = parseSignedInteger(text);
    // Compared before narrowing: 9223372036854775807 passes, one more is refused.
    if (!value || *value < Limits::min() || *value > Limits::max()) return std::nullopt;
    return value->convert_to<std::int64_t>();
}

bool isCanonicalDecimal(std::string_view text) {
    if (text.empty()) return false;
    if (text[0] == '0') return text.size() == 1;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<boost::multiprecision::cpp_int> parseCanonicalDecimal(std::string_view text) {
    if (!isCanonicalDecimal(text)) return std::nullopt;
    // The check above sets no length limit; this call applies it.
    return parseDecimalDigits(text);
}

}  // namespace nuv
