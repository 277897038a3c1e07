#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {

// HMAC tags; secret when the key is, so they come in wiped buffers.
SecretBytes hmacSha256(ByteView key, ByteView data);  // 32 bytes
SecretBytes hmacSha512(ByteView key, ByteView data);  // 64 bytes

// PBKDF2 with HMAC-SHA256 / HMAC-SHA512 as the pseudo-random function.
// `iterations` must be at least 1 and `length` at least 1 byte.
SecretBytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t length);
SecretBytes pbkdf2HmacSha512(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t length);

}  // namespace nuv::crypto
