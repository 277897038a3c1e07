/*
 * Holds the single instantiation of the UnlockChunk record codec, kept out of the header.
 */
#include "nuv/types/pallet_staking/unlock_chunk.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_staking::UnlockChunk);
