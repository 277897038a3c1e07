#pragma once
// Timestamp pallet: storage reader.

#include "nuv/chain/state_rpc.h"
#include "nuv/storage/storage_item.h"
#include "scale/bigint.h"

#include <QCoro/QCoroTask>

namespace nuv::pallets::timestamp {

struct Items {
    storage::StorageValue<scale::U64Codec> now;  // default 0
};
const Items& items();

class Queries {
public:
    explicit Queries(const chain::StateRpc& state) : state_(state) {}

    // Timestamp Now: milliseconds since the Unix epoch of the block at `at`
    // (or the latest); 0 when absent.
    QCoro::Task<scale::BigInt> now(chain::BlockHashArg at = std::nullopt,
                                   rpc::Timeout timeout = chain::kNodeRequestTimeout) const;

private:
    chain::StateRpc state_;
};

}  // namespace nuv::pallets::timestamp
