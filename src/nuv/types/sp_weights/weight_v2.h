/*
 * Models a dispatch weight as two compact u64s: refTime in picoseconds of execution, proofSize in
 * bytes of proof.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::sp_weights {

struct Weight {
    scale::BigInt refTime;
    scale::BigInt proofSize;
    NUV_RECORD(Weight,
               NUV_FIELD(refTime, scale::CompactU64Codec),
               NUV_FIELD(proofSize, scale::CompactU64Codec));
};
using WeightCodec = support::RecordCodec<Weight>;

}  // namespace nuv::types::sp_weights
