#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking {

// An amount on its way out of the bond, free to withdraw from `era` on.
struct UnlockChunk {
    scale::BigInt value;
    scale::BigInt era;
    NUV_RECORD(UnlockChunk,
               NUV_FIELD(value, scale::CompactU128Codec),
               NUV_FIELD(era, scale::CompactU32Codec));
};
using UnlockChunkCodec = support::RecordCodec<UnlockChunk>;

}  // namespace nuv::types::pallet_staking
