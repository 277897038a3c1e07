#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {

inline constexpr std::size_t kAesGcmKeySize = 32;    // AES-256
inline constexpr std::size_t kAesGcmNonceSize = 12;  // the standard nonce size
inline constexpr std::size_t kAesGcmTagSize = 16;

// AES-256-GCM. The sealed form is ciphertext || 16-byte tag.
// A key that is not 32 bytes or an empty nonce is an ArgumentError.
Bytes aesGcmEncrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView associatedData = {});

// The same, in place: `data` becomes the ciphertext; returns the tag. For
// large contents, where a second buffer of their size would be the cost.
std::array<std::uint8_t, kAesGcmTagSize> aesGcmEncryptInPlace(ByteView key, ByteView nonce,
                                                              std::span<std::uint8_t> data,
                                                              ByteView associatedData = {});

// Opens ciphertext || tag. A blob shorter than the tag is a RangeError; a tag
// that does not match (wrong key, damaged data) is an AuthenticationError and
// releases no plaintext.
SecretBytes aesGcmDecrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView associatedData = {});

}  // namespace nuv::crypto
