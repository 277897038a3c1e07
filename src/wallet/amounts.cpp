/*
 * Converts between decimal NUVT text and base units held in a big integer, so nothing passes
 * through floating point. Parsing trims the text, takes the sign, splits at the point and joins
 * both parts scaled by 10^18. Formatting divides by the same unit and puts the point back, and
 * unlike parsing it drops no digit that counts.
 */
#include "wallet/amounts.h"

#include "base/decimal.h"

#include <algorithm>

namespace nuv::wallet {

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool allAsciiDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

constexpr std::size_t kDecimals = 18;

}  // namespace

// Built on first use and then shared by reference, so the power is computed once.
const Amount& kNuvUnit() {
    static const Amount unit = boost::multiprecision::pow(Amount(10), kDecimals);
    return unit;
}

const Amount& kMaxChainAmount() {
    static const Amount max = (Amount(1) << 128) - 1;
    return max;
}

std::optional<Amount> parseNuvToUnits(std::string_view text) {
    std::string_view s = trim(text);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    const auto point = s.find('.');
    std::string_view whole = s.substr(0, point);
    std::string_view fraction;
    if (point != std::string_view::npos) {
        fraction = s.substr(point + 1);
        if (fraction.find('.') != std::string_view::npos) return std::nullopt;
    }
    if (!allAsciiDigits(whole) || !allAsciiDigits(fraction)) return std::nullopt;
    // Reading digits one by one into a big integer costs the square of their
    // count: text longer than any chain amount is refused unread.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    // This bounds the cost of reading, not the value: a whole part of 21 nines passes here
    // although it exceeds kMaxChainAmount().
    if (whole.size() > kMaxNuvWholeDigits) return std::nullopt;
    std::string fractionText(fraction.substr(0, std::min(fraction.size(), kDecimals)));
    // Right padding makes the fraction a count of base units: "5" becomes 5 followed by 17 zeros,
    // so "1.5" gives 10^18 + 5 * 10^17.
    fractionText.append(kDecimals - fractionText.size(), '0');

    // Both parts are checked digits within the bound, so each reads.
    Amount value = *parseDecimalDigits(whole.empty() ? std::string_view("0") : whole) * kNuvUnit() +
                   *parseDecimalDigits(fractionText);
    if (negative) value = -value;
    return value;
}

std::string formatNuv(const std::optional<Amount>& units) {
    if (!units) return "0";
    const bool negative = *units < 0;
    const Amount magnitude = negative ? Amount(-*units) : *units;
    const Amount whole = magnitude / kNuvUnit();
    const Amount fraction = magnitude % kNuvUnit();
    std::string out = negative ? "-" : "";
    out += whole.str();
    if (fraction != 0) {
        std::string digits = fraction.str();
        // The remainder has lost its leading zeros, so they go back first: 1.05 NUVT leaves 17
        // digits, one zero is put in front, and trimming the end leaves "05".
        digits.insert(0, kDecimals - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        out += '.';
        out += digits;
    }
    return out;
}

}  // namespace nuv::wallet
