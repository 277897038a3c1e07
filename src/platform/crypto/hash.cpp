/*
 * Computes SHA-2 digests through OpenSSL and unkeyed BLAKE2b through libsodium, returning each in
 * a fresh buffer. A library failure becomes a StateError rather than a partly filled result.
 */
#include "platform/crypto/hash.h"

#include <openssl/evp.h>
#include <sodium.h>

#include "base/errors.h"
#include "platform/crypto/random.h"

namespace nuv::crypto {

namespace {

Bytes evpDigest(const EVP_MD* md, ByteView data) {
    // The size comes from the algorithm itself, 32 bytes for SHA-256 and 64 for SHA-512, and the
    // length OpenSSL reports must agree with it.
    Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1 ||
        length != out.size()) {
        throw StateError("The digest could not be computed.");
    }
    return out;
}

}  // namespace

Bytes sha256(ByteView data) { return evpDigest(EVP_sha256(), data); }

Bytes sha512(ByteView data) { return evpDigest(EVP_sha512(), data); }

Bytes blake2b(ByteView data, std::size_t length) {
    if (length < crypto_generichash_BYTES_MIN || length > crypto_generichash_BYTES_MAX) {
        throw RangeError("BLAKE2b digest length must be 16 to 64 bytes.");
    }
    ensureSodiumReady();
    Bytes out(length);
    // The null key of length 0 selects the unkeyed hash.
    if (crypto_generichash(out.data(), out.size(), data.data(), data.size(), nullptr, 0) != 0) {
        throw StateError("The digest could not be computed.");
    }
    return out;
}

}  // namespace nuv::crypto
