#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace nuv::wallet {

using Amount = boost::multiprecision::cpp_int;

// Base units in one NUVT (18 decimals).
const Amount& kNuvUnit();

// The most whole NUVT digits of an amount that fits the chain's 128-bit
// balances (2^128 - 1 base units is 340282366920938463463.37... NUVT).
inline constexpr std::size_t kMaxNuvWholeDigits = 21;

// The largest amount the chain holds: 2^128 - 1 base units.
const Amount& kMaxChainAmount();

// Decimal NUVT text ("1.5", "-0.25", ".5", "7.") to base units. Fraction digits
// beyond the 18th are cut. A whole part of more than kMaxNuvWholeDigits
// digits (leading zeros aside) is no amount: it is refused before it is read.
// Any other form gives no value; never throws.
std::optional<Amount> parseNuvToUnits(std::string_view text);

// Base units to exact decimal NUVT text, trailing fraction zeros removed; no
// value prints as "0".
std::string formatNuv(const std::optional<Amount>& units);

}  // namespace nuv::wallet
