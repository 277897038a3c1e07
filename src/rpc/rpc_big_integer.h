#pragma once
// Exact unsigned integers from RPC values. A fee or balance may exceed 2^53
// (and u128 values exceed 2^64); none of them may pass through a double.

#include "base/decimal.h"
#include "rpc/rpc_json.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>
#include <string_view>

namespace nuv::rpc {

using BigUint = boost::multiprecision::cpp_int;

// The exact value of a non-negative JSON integer, a big integer literal, a
// decimal string ("0".."9" only, at most kMaxDecimalDigits) or a "0x" string
// of hex digits (either case, at most kMaxHexDigits): longer text is refused,
// so a hostile answer cannot make the conversion run for minutes.
// Anything else (floats, signs, white space, "0x" alone, other types) gives
// nothing.
std::optional<BigUint> tryReadUnsignedBigInt(const Json& value);

// The same, throwing nuv::StateError "<label> is not an unsigned integer."
BigUint readUnsignedBigInt(const Json& value, std::string_view label);

// Exact JSON for an integer: a plain JSON integer within 64 bits, otherwise a
// big integer literal (dumpRpcJson writes its digits).
Json bigIntegerJson(const BigUint& value);

}  // namespace nuv::rpc
