/*
 * Expands the record definition for StakingSettings and builds its default value.
 */
#include "nuv/types/pallet_ai_predictions/staking_settings.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::StakingSettings);

namespace nuv::types::pallet_ai_predictions {

StakingSettings StakingSettings::defaultValue() {
    // Encodes as 1 + 16 = 17 bytes, all 0.
    return StakingSettings{
        .stakingEnabled = false,
        .minStake = 0
    };
}

}  // namespace nuv::types::pallet_ai_predictions
