#pragma once
// Staking pallet: storage readers and call builders.

#include "nuv/chain/state_rpc.h"
#include "nuv/storage/storage_item.h"
#include "nuv/types/nuv_runtime/runtime_call.h"
#include "nuv/types/pallet_staking/nominations.h"
#include "nuv/types/pallet_staking/staking_ledger.h"
#include "nuv/types/sp_core/crypto.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace nuv::pallets::staking {

using types::pallet_staking::Nominations;
using types::pallet_staking::StakingLedger;
using types::sp_core::AccountId32;

struct Items {
    using AccountKeyTwox = storage::Key<types::sp_core::AccountId32Codec, storage::Hasher::twox64Concat>;
    using AccountKeyBlake = storage::Key<types::sp_core::AccountId32Codec, storage::Hasher::blake2_128Concat>;

    storage::StorageMap<types::sp_core::AccountId32Codec, AccountKeyTwox> bonded;                 // no default
    storage::StorageMap<types::pallet_staking::StakingLedgerCodec, AccountKeyBlake> ledger;       // no default
    storage::StorageMap<types::pallet_staking::NominationsCodec, AccountKeyTwox> nominators;      // no default
};
const Items& items();

// The staking state of an account, at the latest block; nothing for an account
// that never staked.
class Queries {
public:
    explicit Queries(const chain::StateRpc& state) : state_(state) {}

    // Staking Bonded: the controller of a stash.
    QCoro::Task<std::optional<AccountId32>> bonded(AccountId32 stash,
                                                   rpc::Timeout timeout = chain::kNodeRequestTimeout) const;
    // Staking Ledger: the bonded funds held by a controller.
    QCoro::Task<std::optional<StakingLedger>> ledger(AccountId32 controller,
                                                     rpc::Timeout timeout = chain::kNodeRequestTimeout) const;
    // Staking Nominators: a stash's nomination targets.
    QCoro::Task<std::optional<Nominations>> nominators(AccountId32 stash,
                                                       rpc::Timeout timeout = chain::kNodeRequestTimeout) const;

private:
    chain::StateRpc state_;
};

// Call builders (pure): each returns a new Staking RuntimeCall. Amounts are
// base units; nothing is validated here (encoding refuses what it cannot
// write, the chain decides the rest).
class Txs {
public:
    // bond(value, payee Staked): 0a 00, compact value, 00.
    types::nuv_runtime::RuntimeCall bond(scale::BigInt value) const;
    // bond_extra(max_additional): 0a 01, compact value.
    types::nuv_runtime::RuntimeCall bondExtra(scale::BigInt maxAdditional) const;
    // unbond(value): 0a 02, compact value.
    types::nuv_runtime::RuntimeCall unbond(scale::BigInt value) const;
    // nominate(targets): 0a 05, Vec<MultiAddress>.
    types::nuv_runtime::RuntimeCall nominate(std::vector<types::sp_runtime::MultiAddress> targets) const;
};

}  // namespace nuv::pallets::staking
