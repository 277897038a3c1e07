#pragma once
// The state and system RPC clients of a node connection: typed forms of the
// "state_*" and "system_accountNextIndex" requests that the chain bindings use.
//
// Both are small handles over the connection's RpcClient and may be copied
// freely; a request made after the client is gone fails with
// rpc::RpcConnectionError. No request keeps a pointer into the handle it was
// made through, so a handle (or the API root holding it) may be dropped while
// its requests are in flight.
//
// Failures, for every request here:
//   - transport failures (rpc::RpcTimeoutError, rpc::RpcConnectionError)
//     pass unchanged;
//   - an error answer of the node throws rpc::RpcError (code, message, data);
//   - a result of the wrong JSON type or shape (hex that does not decode, a
//     number that is not an exact integer in range) throws nuv::StateError
//     "<method> returned an invalid RPC response.".
// Only a null result of "state_getStorage" means "no value"; nothing else is
// ever turned into an absent value or a default.

#include "base/bytes.h"
#include "rpc/rpc_client.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::chain {

// The time-out callers give node requests unless they have a reason for
// another (the connection's health check uses 5 s).
inline constexpr std::chrono::milliseconds kNodeRequestTimeout{20000};

// A block hash given to a read; absent means the node's latest state.
using BlockHashArg = std::optional<Bytes>;

struct StorageChange {
    Bytes key;
    std::optional<Bytes> value;  // nothing: no value stored under the key
    bool operator==(const StorageChange&) const = default;
};

struct StorageChangeSet {
    Bytes block;
    std::vector<StorageChange> changes;
    bool operator==(const StorageChangeSet&) const = default;
};

// "state_getRuntimeVersion". The version numbers are exact unsigned 32-bit
// integers; a value that is not a JSON integer in that range is refused.
struct RuntimeVersion {
    std::string specName;
    std::uint32_t specVersion = 0;
    std::uint32_t transactionVersion = 0;
    rpc::Json raw;  // the whole result as the node sent it
};

class StateRpc {
public:
    explicit StateRpc(rpc::RpcClient& client) : client_(&client) {}

    // "state_getStorage" with ["0x<key>"], or ["0x<key>", "0x<at>"] when a
    // block hash is given (32 bytes, else ArgumentError before sending). The
    // value's bytes, or nothing for a null result.
    QCoro::Task<std::optional<Bytes>> getStorage(Bytes key, BlockHashArg at = std::nullopt,
                                                 rpc::Timeout timeout = kNodeRequestTimeout) const;

    // "state_queryStorageAt" with [["0x<key>", ...]] (and "0x<at>" when given).
    // The change sets exactly as the node reported them, in its order: callers
    // must match changes to their keys by key (see storage::readMany).
    QCoro::Task<std::vector<StorageChangeSet>> queryStorageAt(std::vector<Bytes> keys,
                                                              BlockHashArg at = std::nullopt,
                                                              rpc::Timeout timeout = kNodeRequestTimeout) const;

    // "state_getRuntimeVersion" with [] (or ["0x<at>"]).
    QCoro::Task<RuntimeVersion> getRuntimeVersion(BlockHashArg at = std::nullopt,
                                                  rpc::Timeout timeout = kNodeRequestTimeout) const;

    rpc::RpcClient* client() const { return client_.data(); }

private:
    QPointer<rpc::RpcClient> client_;
};

class SystemRpc {
public:
    explicit SystemRpc(rpc::RpcClient& client) : client_(&client) {}

    // "system_accountNextIndex" with [address]: the next nonce the node would
    // accept from the account (pool transactions counted). The result must be
    // a JSON integer within the unsigned 32-bit range of the runtime's index.
    QCoro::Task<std::uint32_t> accountNextIndex(std::string ss58Address,
                                                rpc::Timeout timeout = kNodeRequestTimeout) const;

    rpc::RpcClient* client() const { return client_.data(); }

private:
    QPointer<rpc::RpcClient> client_;
};

// "0x" and lower-case hex, as keys and hashes travel to the node.
std::string hexParam(ByteView bytes);

}  // namespace nuv::chain
