/*
 * Holds the single instantiation of the StakingLedger record codec, kept out of the header.
 */
#include "nuv/types/pallet_staking/staking_ledger.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_staking::StakingLedger);
