#include "scale/bigint.h"

namespace nuv::scale {

BigInt powerOfTwo(unsigned bits) {
    BigInt result = 1;
    result <<= bits;
    return result;
}

bool fitsUnsigned(const BigInt& value, unsigned bits) {
    return value.sign() >= 0 && boost::multiprecision::msb(value | 1) < bits;
}

std::string toDecimal(const BigInt& value) {
    return value.str();
}

}  // namespace nuv::scale

#include "scale/hash.h"

namespace nuv::scale {

std::size_t hashBigInt(const BigInt& value) {
    // cpp_int keeps its limbs normalised, so equal values have equal limbs.
    const auto& backend = value.backend();
    std::size_t seed = std::hash<int>{}(value.sign());
    for (std::size_t i = 0; i < backend.size(); ++i) {
        seed = hashCombine(seed, std::hash<std::uint64_t>{}(backend.limbs()[i]));
    }
    return seed;
}

}  // namespace nuv::scale
