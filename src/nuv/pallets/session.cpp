/*
 * Reads the validator list at the latest state through a descriptor built once and kept in static
 * storage, so it outlives the suspended read that refers to it.
 */
#include "nuv/pallets/session.h"

namespace nuv::pallets::session {

const Items& items() {
    static const Items instance{
        .validators = {"Session", "Validators", std::vector<types::sp_core::AccountId32>{}},
    };
    return instance;
}

QCoro::Task<std::vector<types::sp_core::AccountId32>> Queries::validators(rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().validators, std::nullopt, timeout);
}

}  // namespace nuv::pallets::session
