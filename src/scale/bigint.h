#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nuv::scale {

// Arbitrary-size integer used for u64, u128 and compact values.
using BigInt = boost::multiprecision::cpp_int;

// 2^bits, computed once per width by the callers that need it.
BigInt powerOfTwo(unsigned bits);

// True when 0 <= value < 2^bits.
bool fitsUnsigned(const BigInt& value, unsigned bits);

std::string toDecimal(const BigInt& value);

}  // namespace nuv::scale
