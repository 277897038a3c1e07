/*
 * Holds the single instantiation of the Nominations record codec, kept out of the header.
 */
#include "nuv/types/pallet_staking/nominations.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_staking::Nominations);
