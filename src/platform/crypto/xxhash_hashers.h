#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace nuv::crypto {

// XXH64 of `data` with `seed`.
std::uint64_t xxh64(ByteView data, std::uint64_t seed);

// Substrate's storage hashers: XXH64 with seeds 0, 1, ... each written as 8
// little-endian bytes.
Bytes twox64(ByteView data);   // seed 0
Bytes twox128(ByteView data);  // seeds 0, 1
Bytes twox256(ByteView data);  // seeds 0..3

// Map-key hashers that keep the key readable after the hash: hash || key.
Bytes blake2_128Concat(ByteView key);
Bytes twox64Concat(ByteView key);

}  // namespace nuv::crypto
