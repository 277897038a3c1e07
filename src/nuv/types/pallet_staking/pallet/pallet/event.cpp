/*
 * Holds the single instantiation of the staking Event's codec and members.
 */
#include "nuv/types/pallet_staking/pallet/pallet/event.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::pallet_staking::pallet::pallet, Event);
