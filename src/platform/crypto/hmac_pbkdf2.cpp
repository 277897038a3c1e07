/*
 * Computes HMAC tags and PBKDF2 keys through OpenSSL. The public functions just pick the hash; two
 * shared helpers check the arguments, call the library and return the result in a SecretBytes
 * buffer. Sizes are checked before they are narrowed to the int that OpenSSL takes, and library
 * failures become StateErrors.
 */
#include "platform/crypto/hmac_pbkdf2.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <limits>

#include "base/errors.h"

namespace nuv::crypto {

namespace {

// OpenSSL may treat a null pointer as "no key"; an empty span can carry one.
const std::uint8_t kEmpty[1] = {0};

// Replaces a null pointer with the address of a dummy byte. The length passed beside it stays 0,
// so that byte never enters the computation.
const std::uint8_t* nonNull(ByteView bytes) {
    return bytes.data() != nullptr ? bytes.data() : kEmpty;
}

// Without this check a size above the int maximum could turn negative or shrink, and OpenSSL would
// process the wrong number of bytes.
int checkedInt(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw RangeError("Input is too long.");
    }
    return static_cast<int>(size);
}

SecretBytes hmac(const EVP_MD* md, ByteView key, ByteView data) {
    SecretBytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int length = 0;
    if (HMAC(md, nonNull(key), checkedInt(key.size()), nonNull(data), data.size(), out.data(),
             &length) == nullptr ||
        length != out.size()) {
        throw StateError("The HMAC could not be computed.");
    }
    return out;
}

SecretBytes pbkdf2(const EVP_MD* md, ByteView password, ByteView salt, std::uint32_t iterations,
                   std::size_t length) {
    // Rejects zero rounds, and counts that would not survive the cast to int below.
    if (iterations == 0 ||
        iterations > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        throw RangeError("PBKDF2 iteration count is out of range.");
    }
    if (length == 0) {
        throw RangeError("PBKDF2 output length must be at least one byte.");
    }
    SecretBytes out(length);
    // The three checkedInt calls run while the arguments are evaluated, so an oversized password,
    // salt or output length throws before any derivation starts.
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(nonNull(password)),
                          checkedInt(password.size()), nonNull(salt), checkedInt(salt.size()),
                          static_cast<int>(iterations), md, checkedInt(length),
                          out.data()) != 1) {
        throw StateError("The key could not be derived.");
    }
    return out;
}

}  // namespace

SecretBytes hmacSha256(ByteView key, ByteView data) { return hmac(EVP_sha256(), key, data); }

SecretBytes hmacSha512(ByteView key, ByteView data) { return hmac(EVP_sha512(), key, data); }

SecretBytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t length) {
    return pbkdf2(EVP_sha256(), password, salt, iterations, length);
}

SecretBytes pbkdf2HmacSha512(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t length) {
    return pbkdf2(EVP_sha512(), password, salt, iterations, length);
}

}  // namespace nuv::crypto
