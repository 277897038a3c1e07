#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// Token staking switch and minimum stake in base units.
struct StakingSettings {
    bool stakingEnabled;
    scale::BigInt minStake;
    NUV_RECORD(StakingSettings,
               NUV_FIELD(stakingEnabled, scale::BoolCodec),
               NUV_FIELD(minStake, scale::U128Codec));

    // Never written: staking off, minimum stake 0.
    static StakingSettings defaultValue();
};
using StakingSettingsCodec = support::RecordCodec<StakingSettings>;

}  // namespace nuv::types::pallet_ai_predictions
