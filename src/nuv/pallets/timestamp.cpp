/*
 * Reads the stored block time through a static descriptor; an absent entry comes back as the
 * number 0, not as an error.
 */
#include "nuv/pallets/timestamp.h"

namespace nuv::pallets::timestamp {

const Items& items() {
    static const Items instance{
        .now = {"Timestamp", "Now", scale::BigInt(0)},
    };
    return instance;
}

QCoro::Task<scale::BigInt> Queries::now(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().now, std::move(at), timeout);
}

}  // namespace nuv::pallets::timestamp
