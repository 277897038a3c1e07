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

struct Position {
    std::uint32_t block;
    std::size_t eventIndex;
    std::optional<std::uint32_t> extrinsicIndex;
    platform::WallTime time;
};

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

std::optional<TransferHistoryEntry> stakingHistoryEntry(const std::string& address, const Bytes& accountId,
                                                        const Position& at, const staking::Event& event) {
    const Bytes* stash = nullptr;
    const scale::BigInt* amount = nullptr;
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

// The events of the extrinsics that this account paid for and that failed:
// (extrinsic index, event position), in block order.
std::vector<std::pair<std::uint32_t, std::size_t>> ownFailedExtrinsics(const std::vector<EventRecord>& records,
                                                                       const Bytes& accountId) {
    std::vector<std::uint32_t> paid;
    std::vector<std::pair<std::uint32_t, std::size_t>> failed;
    for (std::size_t j = 0; j < records.size(); ++j) {
        const auto* apply = records[j].phase.as<Phase::ApplyExtrinsic>();
        if (!apply) continue;
        if (const auto* systemEvent = records[j].event.as<RuntimeEvent::System>()) {
            if (systemEvent->value.as<system::Event::ExtrinsicFailed>()) failed.emplace_back(apply->value, j);
        } else if (const auto* paymentEvent = records[j].event.as<RuntimeEvent::TransactionPayment>()) {
            if (const auto* fee = paymentEvent->value.as<payment::Event::TransactionFeePaid>()) {
                if (sameBytes(fee->who, accountId)) paid.push_back(apply->value);
            }
        }
    }
    std::erase_if(failed, [&paid](const auto& f) { return std::find(paid.begin(), paid.end(), f.first) == paid.end(); });
    return failed;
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
        const bool present = index < extrinsics->size() && (*extrinsics)[index].is_string();
        hashes.push_back(present ? crypto::toHex(crypto::blake2b256(crypto::fromHex((*extrinsics)[index].get<std::string>())))
                                 : std::string());
    }
    co_return hashes;
}

}  // namespace

TransferHistoryService::TransferHistoryService(std::shared_ptr<const Nuv> api, platform::Clock& clock)
    : api_(std::move(api)), clock_(clock) {}

QCoro::Task<std::vector<TransferHistoryEntry>> TransferHistoryService::fetchRecentAccountTransfers(
    std::string address, std::function<bool()> stillWanted) {
    const auto api = api_;
    const crypto::Ss58Address decoded = crypto::ss58Decode(address);
    const Bytes accountId(decoded.accountId.begin(), decoded.accountId.end());
    const auto wanted = [&stillWanted] { return !stillWanted || stillWanted(); };
    const std::uint32_t best = co_await api->queries.system.number();
    if (!wanted()) co_return std::vector<TransferHistoryEntry>();
    const std::uint32_t start = best == 0 ? 0 : best - 1;
    const std::uint32_t lowest = start > kLookBack ? start - kLookBack : 0;

    std::vector<TransferHistoryEntry> found;
    for (std::int64_t i = start; i >= std::int64_t(lowest) && found.size() < kMaxEntries; --i) {
        const auto block = std::uint32_t(i);
        std::vector<EventRecord> records;
        Bytes hash;
        try {
            hash = co_await api->queries.system.blockHash(block);
            records = co_await api->queries.system.events(hash);
        } catch (const std::exception& e) {
            if (!wanted()) break;
            platform::debugLog("HISTORY: failed to read block " + std::to_string(block) + " events: " +
                               logText(e));
            continue;
        }
        if (!wanted()) break;
        // The account's own failed extrinsics: their hashes, so that the
        // local entries of their submissions stop claiming success.
        if (const auto failed = ownFailedExtrinsics(records, accountId); !failed.empty()) {
            std::vector<std::uint32_t> indices;
            for (const auto& f : failed) indices.push_back(f.first);
            try {
                const std::vector<std::string> hashes = co_await extrinsicHashes(*api, hash, std::move(indices));
                for (std::size_t k = 0; k < failed.size() && found.size() < kMaxEntries; ++k) {
                    if (hashes[k].empty()) continue;
                    Position at{block, failed[k].second, failed[k].first, clock_.now() - std::chrono::seconds(start - block)};
                    TransferHistoryEntry marker = onChainEntry(at, address);
                    marker.failed = true;
                    marker.txHash = hashes[k];
                    marker.id = entryId(at, "failed", address);
                    found.push_back(std::move(marker));
                }
            } catch (const std::exception& e) {
                platform::debugLog("HISTORY: failed to read block " + std::to_string(block) + " extrinsics: " +
                                   logText(e));
            }
            if (!wanted()) break;
        }
        for (std::size_t j = 0; j < records.size() && found.size() < kMaxEntries; ++j) {
            const EventRecord& record = records[j];
            Position at{block, j, std::nullopt, clock_.now() - std::chrono::seconds(start - block)};
            if (const auto* apply = record.phase.as<Phase::ApplyExtrinsic>()) at.extrinsicIndex = apply->value;
            std::optional<TransferHistoryEntry> entry;
            if (const auto* balancesEvent = record.event.as<RuntimeEvent::Balances>()) {
                if (const auto* transfer = balancesEvent->value.as<balances::Event::Transfer>()) {
                    entry = transferEntry(*transfer, accountId, address, at);
                }
            } else if (const auto* stakingEvent = record.event.as<RuntimeEvent::Staking>()) {
                entry = stakingHistoryEntry(address, accountId, at, stakingEvent->value);
            }
            if (entry) found.push_back(std::move(*entry));
        }
    }
    co_return std::vector<TransferHistoryEntry>(std::move(found));
}

}  // namespace nuv::wallet
