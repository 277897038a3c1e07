#pragma once
// Storage descriptors: the fixed data of one storage item (pallet and item
// names, the hasher and codec of each map key, the value's codec and, where
// the item has one, the value a read gives when nothing is stored), and the
// reads that go through them.
//
//   using AccountItem = StorageMap<AccountInfoCodec, Key<AccountId32Codec, Hasher::blake2_128Concat>>;
//   static const AccountItem item("System", "Account", defaultAccountInfo());
//   Bytes key = item.key(accountId);                      // 80 bytes
//   AccountInfo info = co_await readOrDefault(state, item, at, timeout, accountId);
//
// Descriptors are constants; the read helpers take them by reference, so a
// descriptor must outlive the reads made through it (the pallets keep theirs
// in static storage).

#include "base/bytes.h"
#include "base/errors.h"
#include "nuv/chain/state_rpc.h"
#include "nuv/storage/storage_key.h"
#include "rpc/rpc_checks.h"
#include "scale/codec.h"

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::storage {

// One map key: its codec and its hasher.
template <class C, Hasher H>
struct Key {
    using Codec = C;
    static constexpr Hasher hasher = H;
};

template <class ValueCodec, class... Keys>
class StorageItem {
public:
    using Codec = ValueCodec;
    using Value = typename ValueCodec::Value;
    static constexpr std::size_t keyCount = sizeof...(Keys);

    // An item without a default: reads give nothing when no value is stored.
    StorageItem(std::string pallet, std::string item)
        : pallet_(std::move(pallet)), item_(std::move(item)), prefix_(itemPrefix(pallet_, item_)) {}
    // An item whose reads give `fallback` when no value is stored.
    StorageItem(std::string pallet, std::string item, Value fallback)
        : StorageItem(std::move(pallet), std::move(item)) {
        default_.emplace(std::move(fallback));
    }

    const std::string& pallet() const { return pallet_; }
    const std::string& item() const { return item_; }
    // Twox128(pallet) ++ Twox128(item).
    const Bytes& prefix() const { return prefix_; }

    // The full hashed key. A key value its codec cannot encode (an account id
    // that is not 32 bytes) throws ArgumentError.
    Bytes key(const typename Keys::Codec::Value&... keys) const {
        Bytes out = prefix_;
        (append(out, hashedKeyPart(Keys::hasher, scale::encode<typename Keys::Codec>(keys))), ...);
        return out;
    }

    bool hasDefault() const { return default_.has_value(); }
    // Throws StateError for an item without a default.
    const Value& defaultValue() const {
        if (!default_) throw StateError("Storage item " + pallet_ + "." + item_ + " has no default.");
        return *default_;
    }

    // The value decoded from the first byte; bytes after it are ignored. A
    // value that does not decode throws the codec's failure.
    Value decode(ByteView bytes) const { return scale::decode<ValueCodec>(bytes); }
    std::optional<Value> decodeOptional(const std::optional<Bytes>& bytes) const {
        if (!bytes) return std::nullopt;
        return decode(*bytes);
    }
    Value decodeOrDefault(const std::optional<Bytes>& bytes) const {
        if (!bytes) return defaultValue();
        return decode(*bytes);
    }

private:
    static void append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

    std::string pallet_;
    std::string item_;
    Bytes prefix_;
    std::optional<Value> default_;
};

template <class ValueCodec>
using StorageValue = StorageItem<ValueCodec>;
template <class ValueCodec, class K>
using StorageMap = StorageItem<ValueCodec, K>;
template <class ValueCodec, class K1, class K2>
using StorageDoubleMap = StorageItem<ValueCodec, K1, K2>;

// One value read at `at` (or the latest state), the key formed from the key
// values inside the task: a key that cannot be encoded fails the read before
// anything is sent. The decoded value, or nothing when the node reports none.
template <class Item, class... K>
QCoro::Task<std::optional<typename Item::Value>> readOptional(chain::StateRpc state, const Item& item,
                                                               chain::BlockHashArg at, rpc::Timeout timeout,
                                                               K... keys) {
    Bytes key = item.key(keys...);
    const std::optional<Bytes> bytes = co_await state.getStorage(std::move(key), std::move(at), timeout);
    co_return std::optional<typename Item::Value>(item.decodeOptional(bytes));
}

// The same, giving the item's default when nothing is stored.
template <class Item, class... K>
QCoro::Task<typename Item::Value> readOrDefault(chain::StateRpc state, const Item& item, chain::BlockHashArg at,
                                                rpc::Timeout timeout, K... keys) {
    (void)item.defaultValue();  // an item without a default fails before anything is sent
    Bytes key = item.key(keys...);
    const std::optional<Bytes> bytes = co_await state.getStorage(std::move(key), std::move(at), timeout);
    co_return typename Item::Value(item.decodeOrDefault(bytes));
}

// How readMany takes the node's answer.
enum class MultiKeyAnswer {
    // Changes matched to keys by key, in any order; a key without a change
    // reads as absent.
    matchByKey,
    // Exactly one change set that lists every requested key once, in the
    // order asked (as a Substrate node answers); anything else is an invalid
    // answer, so an omitted record can never pass for an absent one.
    exact,
};

// Several keys of one single-key map in one "state_queryStorageAt" request.
//
// Result (matchByKey): empty when the node reports no change set at all.
// Otherwise exactly one element per requested key, in the order of `keys`:
// the decoded value, or nothing when the node gave no value for that key or
// no change for it. Changes are matched to keys by the key bytes the node
// reports, never by position, and only the first change set is read (a query
// at one block has one). Changes for keys that were not asked for are
// ignored; a key reported twice with different values is an invalid answer.
// With `exact`, see MultiKeyAnswer. One value that does not decode fails the
// whole read.
template <class Item, class K>
QCoro::Task<std::vector<std::optional<typename Item::Value>>> readMany(
    chain::StateRpc state, const Item& item, std::vector<K> keys, chain::BlockHashArg at, rpc::Timeout timeout,
    MultiKeyAnswer answer = MultiKeyAnswer::matchByKey) {
    static_assert(Item::keyCount == 1, "readMany reads single-key maps");
    using Result = std::vector<std::optional<typename Item::Value>>;
    std::vector<Bytes> requested;
    requested.reserve(keys.size());
    for (const K& key : keys) requested.push_back(item.key(key));

    const std::vector<chain::StorageChangeSet> sets = co_await state.queryStorageAt(requested, std::move(at), timeout);
    if (answer == MultiKeyAnswer::exact) {
        if (sets.size() != 1 || sets.front().changes.size() != requested.size()) {
            throw rpc::invalidRpcResponse("state_queryStorageAt");
        }
        Result out;
        out.reserve(requested.size());
        for (std::size_t i = 0; i < requested.size(); ++i) {
            const chain::StorageChange& change = sets.front().changes[i];
            if (change.key != requested[i]) throw rpc::invalidRpcResponse("state_queryStorageAt");
            out.push_back(item.decodeOptional(change.value));
        }
        co_return Result(std::move(out));
    }
    if (sets.empty()) co_return Result();

    std::map<Bytes, std::optional<Bytes>> byKey;
    for (const chain::StorageChange& change : sets.front().changes) {
        const auto [it, inserted] = byKey.emplace(change.key, change.value);
        if (!inserted && it->second != change.value) throw rpc::invalidRpcResponse("state_queryStorageAt");
    }
    Result out;
    out.reserve(requested.size());
    for (const Bytes& key : requested) {
        const auto it = byKey.find(key);
        out.push_back(it == byKey.end() ? std::nullopt : item.decodeOptional(it->second));
    }
    co_return Result(std::move(out));
}

}  // namespace nuv::storage
