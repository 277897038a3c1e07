/*
 * Supplies the existential deposit as a fixed number and wraps a destination and an amount into a
 * runtime call value, with no node request and no check of either argument.
 */
#include "nuv/pallets/balances.h"

namespace nuv::pallets::balances {

Constants makeConstants() {
    return Constants{.existentialDeposit = scale::BigInt(100000000000000ULL)};
}

types::nuv_runtime::RuntimeCall Txs::transferAllowDeath(types::sp_runtime::MultiAddress dest,
                                                        scale::BigInt value) const {
    using Call = types::pallet_balances::pallet::Call;
    return types::nuv_runtime::RuntimeCall::Balances{Call::TransferAllowDeath{
        .dest = std::move(dest),
        .value = std::move(value),
    }};
}

}  // namespace nuv::pallets::balances
