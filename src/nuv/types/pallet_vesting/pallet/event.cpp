/*
 * Holds the single instantiation of the vesting Event's codec and members.
 */
#include "nuv/types/pallet_vesting/pallet/event.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::pallet_vesting::pallet, Event);
