#pragma once

#include <cstddef>

#include "base/bytes.h"

namespace nuv::crypto {

Bytes sha256(ByteView data);  // 32 bytes
Bytes sha512(ByteView data);  // 64 bytes

// Unkeyed BLAKE2b with a digest of `length` bytes (16 to 64). The length is
// part of BLAKE2b's parameter block, so a short digest is not a truncation.
Bytes blake2b(ByteView data, std::size_t length);
inline Bytes blake2b128(ByteView data) { return blake2b(data, 16); }
inline Bytes blake2b256(ByteView data) { return blake2b(data, 32); }
inline Bytes blake2b512(ByteView data) { return blake2b(data, 64); }

}  // namespace nuv::crypto
