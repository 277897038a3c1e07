/*
 * Pairs the account record with its codec, tying each member to the codec that handles its bytes.
 */
#pragma once

#include "nuv/types/pallet_balances/types.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::frame_system {

// The System pallet's Account value: nonce, reference counts and balances.
struct AccountInfo {
    std::uint32_t nonce;
    std::uint32_t consumers;
    std::uint32_t providers;
    std::uint32_t sufficients;
    pallet_balances::types::AccountData data;
    // SCALE writes no field names, so this order must match the runtime's. The four counters take
    // 4 bytes each, which puts data at byte 16.
    NUV_RECORD(AccountInfo,
               NUV_FIELD(nonce, scale::U32Codec),
               NUV_FIELD(consumers, scale::U32Codec),
               NUV_FIELD(providers, scale::U32Codec),
               NUV_FIELD(sufficients, scale::U32Codec),
               NUV_FIELD(data, pallet_balances::types::AccountDataCodec));
};
using AccountInfoCodec = support::RecordCodec<AccountInfo>;

}  // namespace nuv::types::frame_system
