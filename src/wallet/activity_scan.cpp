/*
 * Rebuilds an account's recent history from chain events, walking back block by block from just
 * below the best one. In each block, transfer and staking events that name the account become
 * entries, while extrinsics it paid for that failed, or that ran without an entry, become markers
 * carrying the extrinsic's hash. The events give the outcome and the payer; the hashes need a
 * second request for the block's body, made only when there is a marker to name.
 * receivedByLocalAccounts works on such results without the network and derives the receiving side
 * of transfers between local accounts.
 */
#include "wallet/activity_scan.h"

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "platform/debug_log.h"

namespace nuv::wallet {

namespace {

namespace balances = types::pallet_balances::pallet;
namespace staking = types::pallet_staking::pallet::pallet;
using types::frame_system::EventRecord;
using types::frame_system::Phase;
using types::nuv_runtime::RuntimeEvent;

bool sameBytes(const Bytes& a, const Bytes& b) { return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()); }

// Where an event sits: its block, its index in that block's event list and, if it was emitted
// while an extrinsic was applied, that extrinsic's index. time is an estimate made by the scan.
struct Position {
    std::uint32_t block;
    std::size_t eventIndex;
    std::optional<std::uint32_t> extrinsicIndex;
    platform::WallTime time;
};

// Built from the position alone, so scanning the same block again gives the same id. A failure
// marker for block 100, extrinsic 2, event 7 gets "chain:100:2:7:failed:" followed by the address;
// an event outside any extrinsic has "none" in place of the 2.
std::string entryId(const Position& at, const std::string& what, const std::string& address) {
    return "chain:" + std::to_string(at.block) + ":" +
           (at.extrinsicIndex ? std::to_string(*at.extrinsicIndex) : std::string("none")) + ":" +
           std::to_string(at.eventIndex) + ":" + what + ":" + address;
}

TransferHistoryEntry onChainEntry(const Position& at, const std::string& address) {
    TransferHistoryEntry e;
    e.accountAddress = address;
    e.timestamp = at.time;
    e.blockNumber = at.block;
    e.isOnChain = true;
    return e;
}

// Gives nothing when the account is on neither side. The sender is tested first, so a transfer
// naming the account on both sides would count as sent.
std::optional<TransferHistoryEntry> transferEntry(const balances::Event::Transfer& transfer, const Bytes& accountId,
                                                  const std::string& address, const Position& at) {
    const bool sent = sameBytes(transfer.from, accountId);
    if (!sent && !sameBytes(transfer.to, accountId)) return std::nullopt;
    TransferHistoryEntry e = onChainEntry(at, address);
    e.direction = sent ? TransferDirection::sent : TransferDirection::received;
    e.counterpartyAddress = crypto::ss58Encode(sent ? transfer.to : transfer.from);
    e.amount = transfer.amount;
    e.kind = TransferHistoryKind::transfer;
    e.id = entryId(at, toName(e.direction), address);
    return e;
}

// Handles Bonded, Unbonded and Withdrawn; any other staking event gives nothing. The pointers look
// into `event` and are used only while it is alive. direction is sent for all three kinds, so it
// is `kind` that tells them apart.
std::optional<TransferHistoryEntry> stakingHistoryEntry(const std::string& address, const Bytes& accountId,
                                                        const Position& at, const staking::Event& event) {
    const Bytes* stash = nullptr;
    const scale::BigInt* amount = nullptr;
    // Left unset here: each branch that goes on assigns it, and the last one returns.
    TransferHistoryKind kind;
    if (const auto* bonded = event.as<staking::Event::Bonded>()) {
        stash = &bonded->stash, amount = &bonded->amount, kind = TransferHistoryKind::stakingBonded;
    } else if (const auto* unbonded = event.as<staking::Event::Unbonded>()) {
        stash = &unbonded->stash, amount = &unbonded->amount, kind = TransferHistoryKind::stakingUnbonded;
    } else if (const auto* withdrawn = event.as<staking::Event::Withdrawn>()) {
        stash = &withdrawn->stash, amount = &withdrawn->amount, kind = TransferHistoryKind::stakingWithdrawn;
    } else {
        return std::nullopt;
    }
    if (!sameBytes(*stash, accountId)) return std::nullopt;
    TransferHistoryEntry e = onChainEntry(at, address);
    e.direction = TransferDirection::sent;
    e.amount = *amount;
    e.kind = kind;
    e.id = entryId(at, toName(kind), address);
    return e;
}

namespace system = types::frame_system::pallet;
namespace payment = types::pallet_transaction_payment::pallet;

// What the chain made of the extrinsics that this account paid for: those
// that failed and those that succeeded, each as (extrinsic index, position of
// its ExtrinsicFailed or ExtrinsicSuccess event), in block order.
struct OwnExtrinsics {
    std::vector<std::pair<std::uint32_t, std::size_t>> failed;
    std::vector<std::pair<std::uint32_t, std::size_t>> succeeded;
};

// Gathers outcomes and payers in one pass and filters afterwards, so it does not matter whether
// the fee event comes before or after the outcome. If extrinsic 1 was paid by this account and
// succeeded at event 4, and extrinsic 2 was paid by another and failed at event 6, the result is
// succeeded {(1, 4)} and failed empty.
OwnExtrinsics ownExtrinsics(const std::vector<EventRecord>& records, const Bytes& accountId) {
    std::vector<std::uint32_t> paid;
    OwnExtrinsics own;
    for (std::size_t j = 0; j < records.size(); ++j) {
        const auto* apply = records[j].phase.as<Phase::ApplyExtrinsic>();
        if (!apply) continue;
        if (const auto* systemEvent = records[j].event.as<RuntimeEvent::System>()) {
            if (systemEvent->value.as<system::Event::ExtrinsicFailed>()) own.failed.emplace_back(apply->value, j);
            if (systemEvent->value.as<system::Event::ExtrinsicSuccess>()) own.succeeded.emplace_back(apply->value, j);
        } else if (const auto* paymentEvent = records[j].event.as<RuntimeEvent::TransactionPayment>()) {
            if (const auto* fee = paymentEvent->value.as<payment::Event::TransactionFeePaid>()) {
                if (sameBytes(fee->who, accountId)) paid.push_back(apply->value);
            }
        }
    }
    const auto notPaid = [&paid](const auto& x) { return std::find(paid.begin(), paid.end(), x.first) == paid.end(); };
    std::erase_if(own.failed, notPaid);
    std::erase_if(own.succeeded, notPaid);
    return own;
}

// The hashes of the block's extrinsics at `indices` (Blake2b-256 of their
// bytes, as "author_submitExtrinsic" names them); empty where there is none.
QCoro::Task<std::vector<std::string>> extrinsicHashes(const Nuv& api, const Bytes& blockHash,
                                                      std::vector<std::uint32_t> indices) {
    rpc::RpcClient* client = api.rpc.state.client();
    if (!client) throw StateError("The connection is gone.");
    const std::string method = "chain_getBlock";
    rpc::Json params = rpc::Json::array({crypto::toHex(blockHash)});
    const rpc::RpcResponse answer = co_await client->call(method, std::move(params), chain::kNodeRequestTimeout);
    // An error answer, like a body of an unexpected shape below, becomes an exception; the scan
    // logs it and goes on without hashes.
    if (answer.hasError()) throw StateError("chain_getBlock: " + answer.error->message);
    const rpc::Json* extrinsics = nullptr;
    if (answer.result.is_object()) {
        const auto block = answer.result.find("block");
        if (block != answer.result.end() && block->is_object()) {
            const auto list = block->find("extrinsics");
            if (list != block->end() && list->is_array()) extrinsics = &*list;
        }
    }
    if (!extrinsics) throw StateError("chain_getBlock returned no extrinsics.");
    std::vector<std::string> hashes;
    for (const std::uint32_t index : indices) {
        // An index past the end, or an element that is not a string, gives an empty hash and is
        // not skipped: the caller pairs hashes with its extrinsics by position.
        const bool present = index < extrinsics->size() && (*extrinsics)[index].is_string();
        hashes.push_back(present ? crypto::toHex(crypto::blake2b256(crypto::fromHex((*extrinsics)[index].get<std::string>())))
                                 : std::string());
    }
    co_return hashes;
}

}  // namespace

TransferHistoryService::TransferHistoryService(std::shared_ptr<const Nuv> api, platform::Clock& clock)
    : api_(std::move(api)), clock_(clock) {}

// Results run from the newest block to the oldest. stillWanted is asked after the awaited
// requests; once it says no, the scan stops and returns what it has so far. An empty function
// means always wanted.
QCoro::Task<std::vector<TransferHistoryEntry>> TransferHistoryService::fetchRecentAccountTransfers(
    std::string address, std::function<bool()> stillWanted) {
    // The local shared_ptr keeps the Nuv object alive across the co_awaits below.
    const auto api = api_;
    const crypto::Ss58Address decoded = crypto::ss58Decode(address);
    const Bytes accountId(decoded.accountId.begin(), decoded.accountId.end());
    const auto wanted = [&stillWanted] { return !stillWanted || stillWanted(); };
    const std::uint32_t best = co_await api->queries.system.number();
    if (!wanted()) co_return std::vector<TransferHistoryEntry>();
    // The scan starts one below the best block: with best 1000 it starts at 999. Both subtractions
    // are on unsigned numbers, so each is guarded against wrapping below 0 on a short chain.
    const std::uint32_t start = best == 0 ? 0 : best - 1;
    const std::uint32_t lowest = start > kLookBack ? start - kLookBack : 0;

    std::vector<TransferHistoryEntry> found;
    // Entries and failed markers, up to kMaxEntries. The markers of
    // extrinsics that ran are not counted: every nomination or market action
    // of the account gives one, and they must not push entries out.
    std::size_t counted = 0;
    // Signed and 64 bits wide, because with lowest at 0 the loop ends only when i reaches -1; an
    // unsigned counter would wrap and never end.
    for (std::int64_t i = start; i >= std::int64_t(lowest) && counted < kMaxEntries; --i) {
        const auto block = std::uint32_t(i);
        std::vector<EventRecord> records;
        Bytes hash;
        try {
            hash = co_await api->queries.system.blockHash(block);
            records = co_await api->queries.system.events(hash);
        } catch (const std::exception& e) {
            // Asked before logging, so a scan that is no longer wanted ends quietly. Otherwise a
            // block that cannot be read is skipped and the older ones are still tried.
            if (!wanted()) break;
            platform::debugLog("HISTORY: failed to read block " + std::to_string(block) + " events: " +
                               logText(e));
            continue;
        }
        if (!wanted()) break;
        // An estimate that counts one second per block, not the block's own timestamp: with start
        // 999, block 990 is dated 9 seconds before now.
        const auto timeOf = [&] { return clock_.now() - std::chrono::seconds(start - block); };

        // Every event's entry, whether or not it still fits: an extrinsic
        // that has one is never taken for one that ran without.
        std::vector<TransferHistoryEntry> entries;
        std::vector<std::uint32_t> withEntry;
        for (std::size_t j = 0; j < records.size(); ++j) {
            const EventRecord& record = records[j];
            Position at{block, j, std::nullopt, timeOf()};
            if (const auto* apply = record.phase.as<Phase::ApplyExtrinsic>()) at.extrinsicIndex = apply->value;
            std::optional<TransferHistoryEntry> entry;
            if (const auto* balancesEvent = record.event.as<RuntimeEvent::Balances>()) {
                if (const auto* transfer = balancesEvent->value.as<balances::Event::Transfer>()) {
                    entry = transferEntry(*transfer, accountId, address, at);
                }
            } else if (const auto* stakingEvent = record.event.as<RuntimeEvent::Staking>()) {
                entry = stakingHistoryEntry(address, accountId, at, stakingEvent->value);
            }
            if (!entry) continue;
            // Remembers which extrinsics already have an entry, so that the success marker for
            // them is dropped below. Events outside an extrinsic have no index to remember.
            if (at.extrinsicIndex) withEntry.push_back(*at.extrinsicIndex);
            entries.push_back(std::move(*entry));
        }

        // The account's own extrinsics that failed (their submissions stop
        // claiming success) or ran with no entry of their own (a send to
        // oneself, which no Transfer event tells of): named by their hashes,
        // read from the block's body in one request.
        OwnExtrinsics own = ownExtrinsics(records, accountId);
        // Only successes are filtered; a failed extrinsic keeps its marker in any case.
        std::erase_if(own.succeeded, [&withEntry](const auto& x) {
            return std::find(withEntry.begin(), withEntry.end(), x.first) != withEntry.end();
        });
        std::vector<std::string> hashes;
        if (!own.failed.empty() || !own.succeeded.empty()) {
            std::vector<std::uint32_t> indices;
            // The failed come first, then the succeeded, and the hashes return in that order. With
            // 2 failed and 3 succeeded, hashes 0 and 1 belong to the failed and 2 to 4 to the
            // succeeded, which is why the last loop adds own.failed.size().
            for (const auto& x : own.failed) indices.push_back(x.first);
            for (const auto& x : own.succeeded) indices.push_back(x.first);
            try {
                hashes = co_await extrinsicHashes(*api, hash, std::move(indices));
            } catch (const std::exception& e) {
                platform::debugLog("HISTORY: failed to read block " + std::to_string(block) + " extrinsics: " +
                                   logText(e));
            }
            if (!wanted()) break;
        }
        // The pair is (extrinsic index, event index) while Position takes the event index first,
        // hence x.second before x.first.
        const auto marker = [&](const std::pair<std::uint32_t, std::size_t>& x, const std::string& txHash,
                                const char* what) {
            Position at{block, x.second, x.first, timeOf()};
            TransferHistoryEntry m = onChainEntry(at, address);
            m.txHash = txHash;
            m.id = entryId(at, what, address);
            return m;
        };
        // Failures go in before the entries, so when the limit is near, a failure takes the last
        // place ahead of a transfer of the same block.
        for (std::size_t k = 0; k < own.failed.size() && k < hashes.size() && counted < kMaxEntries; ++k) {
            if (hashes[k].empty()) continue;
            TransferHistoryEntry m = marker(own.failed[k], hashes[k], "failed");
            m.failed = true;
            found.push_back(std::move(m));
            ++counted;
        }
        for (auto& entry : entries) {
            // The rest of this block's entries are dropped once the limit is reached; the outer
            // loop then ends as well.
            if (counted >= kMaxEntries) break;
            found.push_back(std::move(entry));
            ++counted;
        }
        // Runs even if the limit was reached within this block, since these markers do not count
        // towards it.
        for (std::size_t k = 0; k < own.succeeded.size() && own.failed.size() + k < hashes.size(); ++k) {
            const std::string& txHash = hashes[own.failed.size() + k];
            if (txHash.empty()) continue;
            TransferHistoryEntry m = marker(own.succeeded[k], txHash, "ran");
            m.ran = true;
            found.push_back(std::move(m));
        }
    }
    co_return std::vector<TransferHistoryEntry>(std::move(found));
}

// For each on-chain transfer sent to an address in localAddresses, makes the entry that the
// recipient's own scan would show. Markers, staking entries and entries already on the receiving
// side are passed over, so only the sending side gives a result.
std::vector<TransferHistoryEntry> receivedByLocalAccounts(const std::vector<TransferHistoryEntry>& found,
                                                          const std::vector<std::string>& localAddresses) {
    std::vector<std::optional<crypto::AccountId32>> localIds;
    // Kept index for index with localAddresses, so a match in one finds the address in the other.
    // An address without an account id leaves an empty slot, which no recipient can match because
    // empty recipients are skipped first.
    for (const std::string& address : localAddresses) localIds.push_back(crypto::accountIdOf(address));
    std::vector<TransferHistoryEntry> received;
    for (const TransferHistoryEntry& sent : found) {
        if (!sent.isOnChain || sent.failed || sent.ran || sent.kind != TransferHistoryKind::transfer ||
            sent.direction != TransferDirection::sent) {
            continue;
        }
        const auto sender = crypto::accountIdOf(sent.accountAddress);
        const auto recipient = crypto::accountIdOf(sent.counterpartyAddress);
        // Account ids are compared here, not address texts. A transfer to oneself is left out: it
        // has no separate receiving side.
        if (!sender || !recipient || *sender == *recipient) continue;
        const auto match = std::find(localIds.begin(), localIds.end(), recipient);
        if (match == localIds.end()) continue;
        const std::string& local = localAddresses[std::size_t(match - localIds.begin())];
        // The id is derived from the sender's entry for the same event, with the received
        // direction and the local address in it. Without such an id the entry is left out.
        const auto id = chainIdOfSameEvent(sent.id, toName(TransferDirection::received), local);
        if (!id) continue;
        // Starts as a copy, so the amount, block number and time stay those of the sent entry;
        // only the id, the two addresses and the direction are turned round.
        TransferHistoryEntry entry = sent;
        entry.id = *id;
        entry.accountAddress = local;
        entry.counterpartyAddress = crypto::ss58Encode(*sender);
        entry.direction = TransferDirection::received;
        received.push_back(std::move(entry));
    }
    return received;
}

}  // namespace nuv::wallet
