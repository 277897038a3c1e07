/*
 * Encrypts and decrypts with AES-256-GCM through OpenSSL's EVP interface. Sealed data is the
 * ciphertext followed by the tag; aesGcmEncrypt builds that layout around aesGcmEncryptInPlace,
 * and aesGcmDecrypt takes it apart. Each call makes its own context and follows the order GCM
 * needs: key and nonce, associated data, data, then the final step. A nonce must not be used twice
 * with the same key, and ensuring that is up to the caller.
 */
#include "platform/crypto/aes_gcm.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "base/errors.h"

namespace nuv::crypto {

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

constexpr std::size_t kMaxNonceSize = 256;

void checkParameters(ByteView key, ByteView nonce) {
    if (key.size() != kAesGcmKeySize) {
        throw ArgumentError("AES-GCM key must be 32 bytes.");
    }
    if (nonce.empty() || nonce.size() > kMaxNonceSize) {
        throw ArgumentError("AES-GCM nonce must be 1 to 256 bytes.");
    }
}

// EVP lengths are int. The limit is half of its maximum, 1073741823 bytes, so one byte more throws
// and a later sum of two lengths stays in range.
int checkedGcmInt(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
        throw RangeError("Input is too long.");
    }
    return static_cast<int>(size);
}

CipherCtx makeContext(bool encrypt, ByteView key, ByteView nonce) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        throw StateError("The cipher could not be created.");
    }
    auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    // The order matters: the cipher is chosen first, then the nonce length is set, and only then
    // are key and nonce loaded, because the nonce is read at the length set before.
    if (init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                            nullptr) != 1 ||
        init(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        throw StateError("The cipher could not be set up.");
    }
    return ctx;
}

}  // namespace

Bytes aesGcmEncrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView associatedData) {
    Bytes out(plaintext.size() + kAesGcmTagSize);
    std::copy(plaintext.begin(), plaintext.end(), out.begin());
    // The span leaves out the room reserved for the tag, which is filled in afterwards.
    const auto tag = aesGcmEncryptInPlace(key, nonce, std::span(out.data(), plaintext.size()), associatedData);
    std::copy(tag.begin(), tag.end(), out.begin() + std::ptrdiff_t(plaintext.size()));
    return out;
}

// Overwrites data with ciphertext of the same length and returns the tag. If it throws midway,
// data may already be partly encrypted.
std::array<std::uint8_t, kAesGcmTagSize> aesGcmEncryptInPlace(ByteView key, ByteView nonce,
                                                              std::span<std::uint8_t> data,
                                                              ByteView associatedData) {
    checkParameters(key, nonce);
    CipherCtx ctx = makeContext(true, key, nonce);
    int length = 0;
    // A null output pointer marks the input as associated data: authenticated but not encrypted.
    // It must go in before the data.
    if (!associatedData.empty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, associatedData.data(),
                          checkedGcmInt(associatedData.size())) != 1) {
        throw StateError("Encryption failed.");
    }
    int written = 0;
    if (!data.empty()) {
        // OpenSSL takes the same buffer as input and output.
        if (EVP_EncryptUpdate(ctx.get(), data.data(), &length, data.data(), checkedGcmInt(data.size())) != 1) {
            throw StateError("Encryption failed.");
        }
        written = length;
    }
    std::array<std::uint8_t, kAesGcmTagSize> tag{};
    std::uint8_t spare[16];
    std::uint8_t* tail = data.empty() ? spare : data.data() + written;
    // GCM adds no padding, so the final step writes nothing and the total must equal the input
    // size. The tag can be read only after this step.
    if (EVP_EncryptFinal_ex(ctx.get(), tail, &length) != 1 ||
        static_cast<std::size_t>(written + length) != data.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize), tag.data()) != 1) {
        throw StateError("Encryption failed.");
    }
    return tag;
}

SecretBytes aesGcmDecrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView associatedData) {
    checkParameters(key, nonce);
    // Input of exactly the tag's size is valid and decrypts to an empty result.
    if (sealed.size() < kAesGcmTagSize) {
        throw RangeError("Encrypted data is shorter than its authentication tag.");
    }
    const ByteView ciphertext = sealed.first(sealed.size() - kAesGcmTagSize);
    // OpenSSL takes the expected tag through a non-const pointer; give it a copy.
    std::uint8_t tag[kAesGcmTagSize];
    std::copy(sealed.end() - kAesGcmTagSize, sealed.end(), tag);

    CipherCtx ctx = makeContext(false, key, nonce);
    SecretBytes plain(ciphertext.size());
    int length = 0;
    if (!associatedData.empty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, associatedData.data(),
                          checkedGcmInt(associatedData.size())) != 1) {
        throw StateError("Decryption failed.");
    }
    int written = 0;
    if (!ciphertext.empty()) {
        if (EVP_DecryptUpdate(ctx.get(), plain.data(), &length, ciphertext.data(),
                              checkedGcmInt(ciphertext.size())) != 1) {
            throw StateError("Decryption failed.");
        }
        written = length;
    }
    // The expected tag has to be in place before the final step, which does the comparison.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagSize),
                            tag) != 1) {
        throw StateError("Decryption failed.");
    }
    // With an empty plaintext the output pointer only has to be valid.
    std::uint8_t spare[16];
    std::uint8_t* tail = plain.empty() ? spare : plain.data() + written;
    // Until this succeeds the decrypted bytes are unverified, so plain is returned only
    // afterwards. A wrong key, nonce, tag or associated data all end here, with the same error.
    if (EVP_DecryptFinal_ex(ctx.get(), tail, &length) != 1) {
        // `plain` is wiped by its destructor; nothing of it leaves here.
        throw AuthenticationError("The data could not be authenticated.");
    }
    return plain;
}

}  // namespace nuv::crypto
