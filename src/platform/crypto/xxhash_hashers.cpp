/*
 * Builds storage-key hashes from XXH64 and BLAKE2b: twox hashes the data once per lane with the
 * lane number as seed and joins the results, and the Concat forms append the original key.
 */
#include "platform/crypto/xxhash_hashers.h"

#include <xxhash.h>

#include "platform/crypto/hash.h"

namespace nuv::crypto {

namespace {

// XXH64's canonical form is big-endian; Substrate writes the value little-endian.
void appendLittleEndian(Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        // Shifting gives the same order on any host: 0x0102 is written as 02 01 and six zeros.
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

Bytes twox(ByteView data, unsigned lanes) {
    Bytes out;
    out.reserve(8 * lanes);
    // Seeds start at 0 for each width, so twox128 begins with the bytes of twox64.
    for (unsigned seed = 0; seed < lanes; ++seed) {
        appendLittleEndian(out, xxh64(data, seed));
    }
    return out;
}

Bytes concat(Bytes hash, ByteView key) {
    hash.insert(hash.end(), key.begin(), key.end());
    return hash;
}

}  // namespace

std::uint64_t xxh64(ByteView data, std::uint64_t seed) {
    return XXH64(data.data(), data.size(), seed);
}

Bytes twox64(ByteView data) { return twox(data, 1); }
Bytes twox128(ByteView data) { return twox(data, 2); }
Bytes twox256(ByteView data) { return twox(data, 4); }

Bytes blake2_128Concat(ByteView key) { return concat(blake2b128(key), key); }
Bytes twox64Concat(ByteView key) { return concat(twox64(key), key); }

}  // namespace nuv::crypto
