/*
 * Reads staking entries keyed by account and builds staking calls. Each reader hands its account
 * and a shared static descriptor to readOptional, which hashes the key and asks for the latest
 * state, as the block argument is nullopt. To get from a stash to its ledger, await bonded first
 * and pass the controller it gives to ledger.
 */
#include "nuv/pallets/staking.h"

namespace nuv::pallets::staking {

const Items& items() {
    // No entry gets a default, so these must be read with readOptional; readOrDefault would throw
    // StateError before sending anything.
    static const Items instance{
        .bonded = {"Staking", "Bonded"},
        .ledger = {"Staking", "Ledger"},
        .nominators = {"Staking", "Nominators"},
    };
    return instance;
}

QCoro::Task<std::optional<AccountId32>> Queries::bonded(AccountId32 stash, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().bonded, std::nullopt, timeout, std::move(stash));
}

QCoro::Task<std::optional<StakingLedger>> Queries::ledger(AccountId32 controller, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().ledger, std::nullopt, timeout, std::move(controller));
}

QCoro::Task<std::optional<Nominations>> Queries::nominators(AccountId32 stash, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().nominators, std::nullopt, timeout, std::move(stash));
}

namespace {
using types::nuv_runtime::RuntimeCall;
using StakingCall = types::pallet_staking::pallet::pallet::Call;
}  // namespace

// The payee is fixed to Staked, so callers cannot choose another reward destination here.
RuntimeCall Txs::bond(scale::BigInt value) const {
    return RuntimeCall::Staking{StakingCall::Bond{
        .value = std::move(value),
        .payee = types::pallet_staking::RewardDestination::Staked{},
    }};
}

RuntimeCall Txs::bondExtra(scale::BigInt maxAdditional) const {
    return RuntimeCall::Staking{StakingCall::BondExtra{.maxAdditional = std::move(maxAdditional)}};
}

RuntimeCall Txs::unbond(scale::BigInt value) const {
    return RuntimeCall::Staking{StakingCall::Unbond{.value = std::move(value)}};
}

RuntimeCall Txs::nominate(std::vector<types::sp_runtime::MultiAddress> targets) const {
    return RuntimeCall::Staking{StakingCall::Nominate{.targets = std::move(targets)}};
}

}  // namespace nuv::pallets::staking
