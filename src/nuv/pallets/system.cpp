/*
 * Reads chain-wide and per-account system state, at a given block or the latest one. Each reader
 * passes a static descriptor to readOrDefault, which forms the key, queries the node and decodes
 * the answer. An absent entry therefore yields the descriptor's default, and callers cannot tell
 * it from a stored value that is equal.
 */
#include "nuv/pallets/system.h"

namespace nuv::pallets::system {

AccountInfo defaultAccountInfo() {
    AccountInfo info{};
    info.nonce = 0;
    info.consumers = 0;
    info.providers = 0;
    info.sufficients = 0;
    info.data.free = 0;
    info.data.reserved = 0;
    info.data.frozen = 0;
    // 2^127 does not fit a 64-bit integer, so it is built as a big integer.
    info.data.flags = scale::powerOfTwo(127);
    return info;
}

const Items& items() {
    static const Items instance{
        .account = {"System", "Account", defaultAccountInfo()},
        .blockHash = {"System", "BlockHash", Bytes(32, 0)},
        .number = {"System", "Number", std::uint32_t{0}},
        .events = {"System", "Events", std::vector<EventRecord>{}},
    };
    return instance;
}

QCoro::Task<AccountInfo> Queries::account(AccountId32 accountId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().account, std::move(at), timeout, std::move(accountId));
}

QCoro::Task<types::primitive_types::H256> Queries::blockHash(std::uint32_t blockNumber, chain::BlockHashArg at,
                                                             rpc::Timeout timeout) const {
    // The number is hashed as its four little-endian SCALE bytes: block 1 gives 01 00 00 00, and
    // the full key is 32 + 8 + 4 = 44 bytes.
    return storage::readOrDefault(state_, items().blockHash, std::move(at), timeout, blockNumber);
}

QCoro::Task<std::uint32_t> Queries::number(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().number, std::move(at), timeout);
}

QCoro::Task<std::vector<EventRecord>> Queries::events(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().events, std::move(at), timeout);
}

}  // namespace nuv::pallets::system
