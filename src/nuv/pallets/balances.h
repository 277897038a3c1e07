#pragma once
// Balances pallet: constants and call builders.

#include "nuv/types/nuv_runtime/runtime_call.h"
#include "nuv/types/sp_runtime/multiaddress.h"
#include "scale/bigint.h"

namespace nuv::pallets::balances {

struct Constants {
    // The existential deposit: 10^14 base units (0.0001 NUVT), the reserve a
    // staker must keep.
    scale::BigInt existentialDeposit;
};
Constants makeConstants();

// Call builders (pure).
class Txs {
public:
    // transfer_allow_death(dest, value): 02 00, the address, compact value.
    types::nuv_runtime::RuntimeCall transferAllowDeath(types::sp_runtime::MultiAddress dest,
                                                       scale::BigInt value) const;
};

}  // namespace nuv::pallets::balances
