#pragma once

#include "base/keyed_hash.h"
#include "platform/clock.h"
#include "platform/secure_store.h"
#include "wallet/amounts.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nuv::wallet {

enum class TransferDirection { sent, received };

enum class TransferHistoryKind {
    transfer,
    stakingBonded,
    stakingUnbonded,
    stakingWithdrawn,
    aiPredictionStake,
    aiPredictionUnstake,
    aiPredictionClaim,
};

const char* toName(TransferDirection direction);
const char* toName(TransferHistoryKind kind);

// One activity entry of one account: local ("local:" ids, no block number) or
// found on chain ("chain:" ids, with a block number).
struct TransferHistoryEntry {
    std::string id;
    std::string accountAddress;
    std::string counterpartyAddress;
    Amount amount;
    TransferDirection direction = TransferDirection::sent;
    platform::WallTime timestamp{};
    std::optional<std::int64_t> blockNumber;
    std::optional<std::string> txHash;
    bool isOnChain = false;
    TransferHistoryKind kind = TransferHistoryKind::transfer;
    // The chain ran this account's extrinsic and it failed (its fee was
    // charged, nothing else happened). On a local entry: what the scan found
    // of its submission. On a scanned entry: a marker that names the failed
    // extrinsic by `txHash`, merged into the local entry, never kept itself.
    bool failed = false;
    // On a scanned entry only: a marker that names by `txHash` this account's
    // extrinsic that the chain ran and whose events gave no entry of their
    // own (a send to oneself moves no money, so no Transfer event tells of
    // it). It settles the local entry of that submission; never kept itself,
    // never stored.
    bool ran = false;

    nlohmann::ordered_json toJson() const;
    // Lenient: wrong or missing values take defaults.
    static TransferHistoryEntry fromJson(const nlohmann::ordered_json& object);

    bool operator==(const TransferHistoryEntry&) const = default;
};

// The id of another entry of the chain event that `id` (a "chain:" id:
// block, extrinsic, event position, what, address) names: the same position
// with `what` and `address` in place of the id's own. None for another form.
std::optional<std::string> chainIdOfSameEvent(std::string_view id, std::string_view what, std::string_view address);

// The activity history of every account, newest first, at most 60 entries per
// account, persisted as one JSON array under "transfer_history_v1".
class TransferHistoryStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStorageKey = "transfer_history_v1";
    static constexpr std::size_t kMaxEntriesPerAccount = 60;

    TransferHistoryStore(platform::SecureStore& store, platform::Clock& clock, QObject* parent = nullptr);

    // The entries a stored history text holds, in its order: every object
    // element with an id and an account address, read leniently; none when
    // the JSON value is not an array. A FormatError saying what is wrong when
    // the text cannot be read as JSON.
    static std::vector<TransferHistoryEntry> decodeStored(std::string_view stored);

    // Replaces the memory state by the stored history. Stored text that is
    // not JSON fails with a FormatError and leaves both the memory state and the
    // stored value untouched.
    QCoro::Task<> load();

    std::vector<TransferHistoryEntry> forAccount(const std::optional<std::string>& address) const;

    QCoro::Task<> recordSubmittedSend(Amount amount, std::string senderAddress, std::string recipientAddress,
                                      std::string hash);
    QCoro::Task<> recordSubmittedReceive(std::string receivingAddress, Amount amount, std::string senderAddress,
                                         std::string hash);
    QCoro::Task<> recordSubmittedStaking(std::string address, Amount amount, TransferHistoryKind kind,
                                         std::string hash);
    // Adds entries found on chain. Each one not merged before confirms (drops)
    // one local entry of the same kind, direction, counterparty and amount:
    // in the chain's order, the oldest event the oldest entry, so two equal
    // pending sends need two events to go, each dated as its send; the
    // counterparty is compared by its account id, whatever network prefix
    // its address was written with. A marker of a failed extrinsic marks the
    // local entry with its hash as failed. A marker of an extrinsic that ran
    // without an entry of its own settles the local transfer entry with its
    // hash: it becomes an on-chain entry of that block (counterparty in
    // prefix 42); taken after every other entry of the merge, and one that
    // names no local entry changes and writes nothing.
    QCoro::Task<> mergeOnChainEntries(std::vector<TransferHistoryEntry> entries);

signals:
    void changed();

private:
    struct AccountList {
        std::string address;
        std::vector<TransferHistoryEntry> entries;
    };

    AccountList& listFor(const std::string& address);
    void put(TransferHistoryEntry entry);
    static void trim(AccountList& list);
    void trimAll();
    bool confirmEntriesMissedByText();
    // Whether the marker of an extrinsic that ran settled a local entry.
    bool settleRanSubmission(const TransferHistoryEntry& marker);
    QCoro::Task<> save();
    QCoro::Task<> recordLocal(TransferHistoryEntry entry);

    platform::SecureStore& store_;
    platform::Clock& clock_;
    std::vector<AccountList> byAccount_;  // in the order addresses first appeared
    // The place of each address's list in byAccount_: a stored history may
    // hold entries of many addresses.
    std::unordered_map<std::string, std::size_t, KeyedTextHash, std::equal_to<>> listIndex_;
};

}  // namespace nuv::wallet
