#include "wallet/activity_scan.h"

#include "base/errors.h"
#include "nuv/nuv.h"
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
        try {
            const Bytes hash = co_await api->queries.system.blockHash(block);
            records = co_await api->queries.system.events(hash);
        } catch (const std::exception& e) {
            if (!wanted()) break;
            platform::debugLog("HISTORY: failed to read block " + std::to_string(block) + " events: " +
                               printedText(e));
            continue;
        }
        if (!wanted()) break;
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
