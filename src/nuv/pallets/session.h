#pragma once
// Session pallet: storage reader.

#include "nuv/chain/state_rpc.h"
#include "nuv/storage/storage_item.h"
#include "nuv/types/sp_core/crypto.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace nuv::pallets::session {

struct Items {
    storage::StorageValue<scale::VecCodec<types::sp_core::AccountId32Codec>> validators;  // default []
};
const Items& items();

class Queries {
public:
    explicit Queries(const chain::StateRpc& state) : state_(state) {}

    // Session Validators at the latest block: the current validators' account
    // ids; an empty list when absent.
    QCoro::Task<std::vector<types::sp_core::AccountId32>> validators(
        rpc::Timeout timeout = chain::kNodeRequestTimeout) const;

private:
    chain::StateRpc state_;
};

}  // namespace nuv::pallets::session
