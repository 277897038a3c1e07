#pragma once

#include "base/bytes.h"
#include "scale/codec.h"

namespace nuv::types::primitive_types {

// A 32-byte hash, held as its raw bytes (exactly 32 of them).
using H256 = Bytes;
struct H256Codec : scale::FixedBytesCodec<32> {};

}  // namespace nuv::types::primitive_types
