/*
 * Holds the single instantiation of the ValidatorPrefs record codec, kept out of the header.
 */
#include "nuv/types/pallet_staking/validator_prefs.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_staking::ValidatorPrefs);
