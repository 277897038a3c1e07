#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking {

// A validator's preferences; commission in parts per billion.
struct ValidatorPrefs {
    scale::BigInt commission;
    bool blocked;
    NUV_RECORD(ValidatorPrefs,
               NUV_FIELD(commission, scale::CompactU32Codec),
               NUV_FIELD(blocked, scale::BoolCodec));
};
using ValidatorPrefsCodec = support::RecordCodec<ValidatorPrefs>;

}  // namespace nuv::types::pallet_staking
