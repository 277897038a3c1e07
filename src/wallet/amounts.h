#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace nuv::wallet {

using Amount = boost::multiprecision::cpp_int;

// Base units in one NUVT (18 decimals).
const Amount& kNuvUnit();

// Decimal NUVT text ("1.5", "-0.25", ".5", "7.") to base units. Fraction digits
// beyond the 18th are cut. Any other form gives no value; never throws.
std::optional<Amount> parseNuvToUnits(std::string_view text);

// Base units to exact decimal NUVT text, trailing fraction zeros removed; no
// value prints as "0".
std::string formatNuv(const std::optional<Amount>& units);

}  // namespace nuv::wallet
