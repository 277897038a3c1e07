#pragma once
// Hashed storage keys as the runtime forms them:
//   Twox128(pallet) ++ Twox128(item) ++ for each map key: hasher(SCALE bytes of the key)
// with the names taken as UTF-8.

#include "base/bytes.h"

#include <string_view>

namespace nuv::storage {

// The map-key hashers this runtime's items use. Both keep the key readable
// after its hash.
enum class Hasher {
    blake2_128Concat,  // Blake2b-128 of the key, then the key
    twox64Concat,      // XXH64 (seed 0, little-endian) of the key, then the key
};

// The 32-byte prefix of every key of one item.
Bytes itemPrefix(std::string_view pallet, std::string_view item);

// One map key's part of a storage key.
Bytes hashedKeyPart(Hasher hasher, ByteView scaleBytes);

}  // namespace nuv::storage
