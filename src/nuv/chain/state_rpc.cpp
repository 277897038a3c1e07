/*
 * Sends state and system JSON-RPC requests to a node and turns the answers into typed values. Each
 * public method hands its arguments to a free coroutine, which checks the block hash where there
 * is one, builds the positional params, awaits ask and parses the result. The coroutines own their
 * arguments and a guarded client pointer, so a pending request does not touch the StateRpc or
 * SystemRpc object it came from. Error answers and malformed answers both surface as exceptions
 * from the awaited task.
 */
#include "nuv/chain/state_rpc.h"

#include "base/errors.h"
#include "platform/crypto/hex.h"
#include "rpc/rpc_big_integer.h"
#include "rpc/rpc_checks.h"
#include "rpc/rpc_errors.h"

#include <limits>
#include <utility>

namespace nuv::chain {

namespace {

using rpc::Json;

// These names serve twice: as the method sent to the node and as the label in errors about its
// answer.
constexpr const char* kGetStorage = "state_getStorage";
constexpr const char* kQueryStorageAt = "state_queryStorageAt";
constexpr const char* kGetRuntimeVersion = "state_getRuntimeVersion";
constexpr const char* kAccountNextIndex = "system_accountNextIndex";

void checkBlockHash(const BlockHashArg& at) {
    // An absent hash passes, and the callers then leave the parameter out.
    if (at && at->size() != 32) throw ArgumentError("A block hash must be 32 bytes.");
}

// The answer of one request; an error answer throws RpcError.
QCoro::Task<Json> ask(QPointer<rpc::RpcClient> client, std::string method, Json params, rpc::Timeout timeout) {
    // A QPointer turns null when its object is destroyed, so a client that is already gone is
    // reported as a connection that is not open instead of being dereferenced.
    if (!client) {
        throw rpc::RpcConnectionError(rpc::RpcConnectionError::Kind::notOpen, method,
                                      rpc::ConnectionEnd{"no connection", ""});
    }
    rpc::RpcResponse answer = co_await client->call(method, std::move(params), timeout);
    // The error is looked at before the result, so the parsers below only see the result of a
    // request that succeeded.
    if (answer.error) throw rpc::RpcError(*std::move(answer.error));
    co_return std::move(answer.result);
}

Bytes hexValue(const Json& value, std::string_view label) {
    const std::string& text = rpc::requireString(value, label);
    try {
        return crypto::fromHex(text, crypto::HexPrefix::Required);
    } catch (const FormatError&) {
        throw rpc::invalidRpcResponse(label);
    }
}

std::optional<Bytes> optionalHexValue(const Json& value, std::string_view label) {
    // A JSON null means that the key has no value in storage. It becomes nullopt and is not
    // treated as a malformed answer.
    if (value.is_null()) return std::nullopt;
    return hexValue(value, label);
}

// An exact non-negative JSON integer (never a float, string or boolean) of at
// most 32 bits.
std::uint32_t u32Value(const Json& value, std::string_view label) {
    if (!rpc::isJsonInteger(value)) throw rpc::invalidRpcResponse(label);
    const auto number = rpc::tryReadUnsignedBigInt(value);
    // The range is checked on the big integer, before narrowing: 4294967296 is refused here and
    // cannot turn into 0.
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) throw rpc::invalidRpcResponse(label);
    return number->convert_to<std::uint32_t>();
}

QCoro::Task<std::optional<Bytes>> getStorageTask(QPointer<rpc::RpcClient> client, Bytes key, BlockHashArg at,
                                                 rpc::Timeout timeout) {
    // This runs inside the coroutine, so a hash of the wrong size reaches the caller on awaiting
    // the task, as a failed request does, and nothing is sent.
    checkBlockHash(at);
    Json params = Json::array();
    params.push_back(hexParam(key));
    // Without a hash the parameter is left out altogether, and the node answers for its best
    // block.
    if (at) params.push_back(hexParam(*at));
    const Json result = co_await ask(client, kGetStorage, std::move(params), timeout);
    co_return optionalHexValue(result, kGetStorage);
}

std::vector<StorageChangeSet> parseChangeSets(const Json& result) {
    std::vector<StorageChangeSet> sets;
    // Sets and their changes keep the order of the answer. One malformed entry throws and discards
    // the sets parsed so far, so a caller never gets a partial list.
    for (const Json& set : rpc::requireArray(result, kQueryStorageAt)) {
        rpc::requireObject(set, kQueryStorageAt);
        const auto block = set.find("block");
        const auto changes = set.find("changes");
        // Both iterators must be known to be valid before they are dereferenced below.
        if (block == set.end() || changes == set.end()) throw rpc::invalidRpcResponse(kQueryStorageAt);
        StorageChangeSet out;
        out.block = hexValue(*block, kQueryStorageAt);
        for (const Json& change : rpc::requireArray(*changes, kQueryStorageAt)) {
            // Each change is a pair of key and value, where the value may be null. The size has to
            // be checked before the two elements are read.
            if (!change.is_array() || change.size() != 2) throw rpc::invalidRpcResponse(kQueryStorageAt);
            out.changes.push_back({hexValue(change[0], kQueryStorageAt), optionalHexValue(change[1], kQueryStorageAt)});
        }
        sets.push_back(std::move(out));
    }
    return sets;
}

QCoro::Task<std::vector<StorageChangeSet>> queryStorageAtTask(QPointer<rpc::RpcClient> client,
                                                              std::vector<Bytes> keys, BlockHashArg at,
                                                              rpc::Timeout timeout) {
    checkBlockHash(at);
    Json list = Json::array();
    // The keys form one nested array, so two keys and a block are sent as [[key, key], block]. An
    // empty key list still sends the inner array.
    for (const Bytes& key : keys) list.push_back(hexParam(key));
    Json params = Json::array();
    params.push_back(std::move(list));
    if (at) params.push_back(hexParam(*at));
    const Json result = co_await ask(client, kQueryStorageAt, std::move(params), timeout);
    co_return parseChangeSets(result);
}

QCoro::Task<RuntimeVersion> getRuntimeVersionTask(QPointer<rpc::RpcClient> client, BlockHashArg at,
                                                  rpc::Timeout timeout) {
    checkBlockHash(at);
    Json params = Json::array();
    if (at) params.push_back(hexParam(*at));
    Json result = co_await ask(client, kGetRuntimeVersion, std::move(params), timeout);
    rpc::requireObject(result, kGetRuntimeVersion);
    // Returns a reference into result, which therefore has to stay unchanged while fields are
    // being read. A missing field makes the whole answer invalid.
    const auto field = [&](const char* name) -> const Json& {
        const auto it = result.find(name);
        if (it == result.end()) throw rpc::invalidRpcResponse(kGetRuntimeVersion);
        return *it;
    };
    RuntimeVersion version;
    version.specName = rpc::requireString(field("specName"), kGetRuntimeVersion);
    version.specVersion = u32Value(field("specVersion"), kGetRuntimeVersion);
    version.transactionVersion = u32Value(field("transactionVersion"), kGetRuntimeVersion);
    // Moving result empties the object that field reads from, so this has to come after the last
    // field.
    version.raw = std::move(result);
    co_return version;
}

QCoro::Task<std::uint32_t> accountNextIndexTask(QPointer<rpc::RpcClient> client, std::string address,
                                                rpc::Timeout timeout) {
    Json params = Json::array();
    params.push_back(std::move(address));
    const Json result = co_await ask(client, kAccountNextIndex, std::move(params), timeout);
    // The next index goes through the same strict check as the version numbers, so a float, a
    // string or a value above 32 bits throws.
    co_return u32Value(result, kAccountNextIndex);
}

}  // namespace

// Storage keys and block hashes in the requests above are all written through this one function,
// which keeps their form the same.
std::string hexParam(ByteView bytes) {
    return crypto::toHex(bytes, true);
}

QCoro::Task<std::optional<Bytes>> StateRpc::getStorage(Bytes key, BlockHashArg at, rpc::Timeout timeout) const {
    // key and at are moved into the coroutine's own parameters, so they stay alive while the
    // request is pending, even after this method has returned.
    return getStorageTask(client_, std::move(key), std::move(at), timeout);
}

QCoro::Task<std::vector<StorageChangeSet>> StateRpc::queryStorageAt(std::vector<Bytes> keys, BlockHashArg at,
                                                                    rpc::Timeout timeout) const {
    return queryStorageAtTask(client_, std::move(keys), std::move(at), timeout);
}

QCoro::Task<RuntimeVersion> StateRpc::getRuntimeVersion(BlockHashArg at, rpc::Timeout timeout) const {
    return getRuntimeVersionTask(client_, std::move(at), timeout);
}

QCoro::Task<std::uint32_t> SystemRpc::accountNextIndex(std::string ss58Address, rpc::Timeout timeout) const {
    // The address is passed on as given; no format check happens before the request is sent.
    return accountNextIndexTask(client_, std::move(ss58Address), timeout);
}

}  // namespace nuv::chain
