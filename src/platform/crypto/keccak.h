#pragma once

#include <array>
#include <cstdint>

namespace nuv::crypto {

// The Keccak-f[1600] permutation over its 25 lanes (lane i = x + 5y).
using KeccakLanes = std::array<std::uint64_t, 25>;
void keccakF1600(KeccakLanes& lanes);

// The same permutation over the 200-byte state, lanes read little-endian.
void keccakF1600(std::array<std::uint8_t, 200>& state);

}  // namespace nuv::crypto
