#pragma once
// The chain API root of one node connection: storage readers per pallet, the
// runtime constants, the state and system RPC clients, call builders per
// pallet and the registry.
//
//   nuv::Nuv api(client);                        // sends nothing, cannot fail
//   auto info  = co_await api.queries.system.account(accountId);
//   auto n     = co_await api.queries.system.number();
//   auto nonce = co_await api.rpc.system.accountNextIndex(address);
//   Bytes call = api.extrinsics.balances.transferAllowDeath(MultiAddress::Id{to}, amount).encode();
//   chain::ExtrinsicBuilder builder(api.registry);  // nuv/chain/extrinsic.h
//
// Everything inside is immutable. The root refers to the client it was built
// on and must not outlive it; requests already in flight when the root (or
// the client) goes away finish with the client's own failure and never touch
// the root again.

#include "nuv/chain/state_rpc.h"
#include "nuv/pallets/ai_predictions.h"
#include "nuv/pallets/balances.h"
#include "nuv/pallets/session.h"
#include "nuv/pallets/staking.h"
#include "nuv/pallets/system.h"
#include "nuv/pallets/timestamp.h"
#include "nuv/registry.h"
#include "rpc/rpc_client.h"

namespace nuv {

// The storage readers, all on the root's state client.
struct Queries {
    pallets::system::Queries system;
    pallets::timestamp::Queries timestamp;
    pallets::session::Queries session;
    pallets::staking::Queries staking;
    pallets::ai_predictions::Queries aiPredictions;

    explicit Queries(const chain::StateRpc& state)
        : system(state), timestamp(state), session(state), staking(state), aiPredictions(state) {}
};

struct Constants {
    pallets::balances::Constants balances = pallets::balances::makeConstants();
};

// The state and system RPC clients, over the same JSON-RPC client.
struct Rpc {
    chain::StateRpc state;
    chain::SystemRpc system;
};

struct Extrinsics {
    pallets::balances::Txs balances;
    pallets::staking::Txs staking;
    pallets::ai_predictions::Txs aiPredictions;
};

class Nuv {
public:
    explicit Nuv(::nuv::rpc::RpcClient& provider)
        : queries(chain::StateRpc(provider)),
          rpc{chain::StateRpc(provider), chain::SystemRpc(provider)} {}

    Nuv(const Nuv&) = delete;
    Nuv& operator=(const Nuv&) = delete;

    const Queries queries;
    const Constants constants{};
    const Rpc rpc;
    const Extrinsics extrinsics{};
    const Registry registry{};
};

}  // namespace nuv
