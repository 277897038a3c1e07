/*
 * Describes a stash's bond as a record decoded field by field, with compact amounts and two lists.
 */
#pragma once

#include "nuv/types/pallet_staking/unlock_chunk.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking {

// The bonded funds of a stash (Staking Ledger); the staking screen reads `active`.
struct StakingLedger {
    sp_core::AccountId32 stash;
    // By Substrate's rule this is active plus the unlocking values: total 100 with active 70
    // leaves 30 in chunks.
    scale::BigInt total;
    scale::BigInt active;
    std::vector<UnlockChunk> unlocking;
    // Part of the layout even when empty, as one zero byte.
    std::vector<std::uint32_t> legacyClaimedRewards;
    NUV_RECORD(StakingLedger,
               NUV_FIELD(stash, sp_core::AccountId32Codec),
               NUV_FIELD(total, scale::CompactU128Codec),
               NUV_FIELD(active, scale::CompactU128Codec),
               NUV_FIELD(unlocking, scale::VecCodec<UnlockChunkCodec>),
               NUV_FIELD(legacyClaimedRewards, scale::VecCodec<scale::U32Codec>));
};
using StakingLedgerCodec = support::RecordCodec<StakingLedger>;

}  // namespace nuv::types::pallet_staking
