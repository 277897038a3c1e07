#include "base/decimal.h"

#include <cstdint>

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
        if (scale == 1'000'000'000'000'000'000ULL) {
            result = result * scale + chunk;
            chunk = 0;
            scale = 1;
        }
    }
    if (scale != 1) result = result * scale + chunk;
    return result;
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
    return parseDecimalDigits(text);
}

}  // namespace nuv
