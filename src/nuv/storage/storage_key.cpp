/*
 * Builds the two pieces of a storage key: a fixed prefix per item and a hashed part per map key.
 */
#include "nuv/storage/storage_key.h"

#include "base/errors.h"
#include "platform/crypto/xxhash_hashers.h"

namespace nuv::storage {

Bytes itemPrefix(std::string_view pallet, std::string_view item) {
    // Each name is hashed on its own, giving 16 + 16 = 32 bytes.
    Bytes key = crypto::twox128(asBytes(pallet));
    const Bytes itemHash = crypto::twox128(asBytes(item));
    key.insert(key.end(), itemHash.begin(), itemHash.end());
    return key;
}

Bytes hashedKeyPart(Hasher hasher, ByteView scaleBytes) {
    switch (hasher) {
    case Hasher::blake2_128Concat:
        return crypto::blake2_128Concat(scaleBytes);
    case Hasher::twox64Concat:
        return crypto::twox64Concat(scaleBytes);
    }
    // Reached only when hasher holds a value outside the enumerators.
    throw ArgumentError("Unknown storage hasher.");
}

}  // namespace nuv::storage
