/*
 * Holds the single instantiation of RewardDestination's codec and members.
 */
#include "nuv/types/pallet_staking/reward_destination.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::pallet_staking, RewardDestination);
