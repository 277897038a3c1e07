#pragma once

#include "base/bytes.h"
#include "scale/codec.h"

namespace nuv::types::sp_core {

// A 32-byte account id, held as its raw bytes (exactly 32 of them).
using AccountId32 = Bytes;
struct AccountId32Codec : scale::FixedBytesCodec<32> {};

}  // namespace nuv::types::sp_core
