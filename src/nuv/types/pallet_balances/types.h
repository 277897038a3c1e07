#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_balances::types {

// An account's balances in base units (10^18 per NUVT); `free` is what the
// wallet shows.
struct AccountData {
    scale::BigInt free;
    scale::BigInt reserved;
    scale::BigInt frozen;
    scale::BigInt flags;
    NUV_RECORD(AccountData,
               NUV_FIELD(free, scale::U128Codec),
               NUV_FIELD(reserved, scale::U128Codec),
               NUV_FIELD(frozen, scale::U128Codec),
               NUV_FIELD(flags, scale::U128Codec));
};
using AccountDataCodec = support::RecordCodec<AccountData>;

}  // namespace nuv::types::pallet_balances::types
