#pragma once

#include "base/bytes.h"
#include "scale/codec.h"

namespace nuv::types::sp_consensus_grandpa {

// A grandpa authority key: 32 raw bytes.
using Public = Bytes;
struct PublicCodec : scale::FixedBytesCodec<32> {};

}  // namespace nuv::types::sp_consensus_grandpa
