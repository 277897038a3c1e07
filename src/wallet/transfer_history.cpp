#include "wallet/transfer_history.h"

#include "base/decimal.h"
#include "base/errors.h"
#include "base/json_text.h"
#include "platform/crypto/ss58.h"
#include "platform/iso_time.h"

#include <algorithm>
#include <limits>

namespace nuv::wallet {

namespace {

using nlohmann::ordered_json;

constexpr const char* kDirectionNames[] = {"sent", "received"};
constexpr const char* kKindNames[] = {"transfer",          "stakingBonded",       "stakingUnbonded",
                                      "stakingWithdrawn",  "aiPredictionStake",   "aiPredictionUnstake",
                                      "aiPredictionClaim"};

// The text form of a JSON value as the reading rules use it: strings as they
// are, other values as their JSON text; absent or null gives nothing.
std::optional<std::string> textForm(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// Whole-number text: white space around it, an optional sign, decimal digits
// or "0x" and hex digits.
std::optional<Amount> parseBigInteger(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return nuv::parseSignedInteger(text);
}

// One party however its address is written: the scan writes prefix 42, a
// recipient may be typed with another network's prefix. Text that is no
// address (empty for staking, a prediction reference) matches only itself.
bool sameCounterparty(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto first = crypto::accountIdOf(a);
    if (!first) return false;
    const auto second = crypto::accountIdOf(b);
    return second && *first == *second;
}

bool sameAction(const TransferHistoryEntry& local, const TransferHistoryEntry& onChain) {
    return local.kind == onChain.kind && local.direction == onChain.direction && local.amount == onChain.amount &&
           sameCounterparty(local.counterpartyAddress, onChain.counterpartyAddress);
}

}  // namespace

std::optional<std::string> chainIdOfSameEvent(std::string_view id, std::string_view what, std::string_view address) {
    constexpr std::string_view kChain = "chain:";
    if (!id.starts_with(kChain)) return std::nullopt;
    std::size_t at = kChain.size();
    // Block, extrinsic ("none" outside an extrinsic) and event position.
    for (int part = 0; part < 3; ++part) {
        const std::size_t end = id.find(':', at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view text = id.substr(at, end - at);
        const bool digits =
            !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits && !(part == 1 && text == "none")) return std::nullopt;
        at = end + 1;
    }
    return std::string(id.substr(0, at)) + std::string(what) + ":" + std::string(address);
}

const char* toName(TransferDirection direction) { return kDirectionNames[int(direction)]; }

const char* toName(TransferHistoryKind kind) { return kKindNames[int(kind)]; }

ordered_json TransferHistoryEntry::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id;
    j["accountAddress"] = accountAddress;
    j["counterpartyAddress"] = counterpartyAddress;
    j["amount"] = amount.str();
    j["direction"] = toName(direction);
    j["timestamp"] = platform::formatLocalIso(timestamp);
    j["blockNumber"] = blockNumber ? ordered_json(*blockNumber) : ordered_json(nullptr);
    j["txHash"] = txHash ? ordered_json(*txHash) : ordered_json(nullptr);
    j["isOnChain"] = isOnChain;
    j["kind"] = toName(kind);
    // Only where it holds: every other entry keeps its earlier form.
    if (failed) j["failed"] = true;
    return j;
}

TransferHistoryEntry TransferHistoryEntry::fromJson(const ordered_json& object) {
    TransferHistoryEntry e;
    e.id = textForm(object, "id").value_or("");
    e.accountAddress = textForm(object, "accountAddress").value_or("");
    e.counterpartyAddress = textForm(object, "counterpartyAddress").value_or("");
    const auto amountText = textForm(object, "amount");
    e.amount = amountText ? parseBigInteger(*amountText).value_or(0) : Amount(0);
    e.direction = textForm(object, "direction") == std::optional<std::string>("received")
                      ? TransferDirection::received
                      : TransferDirection::sent;
    const auto timeText = textForm(object, "timestamp");
    const auto time = timeText ? platform::parseIsoTime(*timeText) : std::nullopt;
    e.timestamp = time.value_or(platform::WallTime{});
    if (const auto it = object.find("blockNumber"); it != object.end() && it->is_number_integer()) {
        e.blockNumber = it->get<std::int64_t>();
    }
    e.txHash = textForm(object, "txHash");
    if (const auto it = object.find("isOnChain"); it != object.end() && it->is_boolean()) {
        e.isOnChain = it->get<bool>();
    }
    const auto kindText = textForm(object, "kind");
    for (int i = 0; kindText && i < int(std::size(kKindNames)); ++i) {
        if (*kindText == kKindNames[i]) e.kind = TransferHistoryKind(i);
    }
    if (const auto it = object.find("failed"); it != object.end() && it->is_boolean()) e.failed = it->get<bool>();
    return e;
}

TransferHistoryStore::TransferHistoryStore(platform::SecureStore& store, platform::Clock& clock, QObject* parent)
    : QObject(parent), store_(store), clock_(clock) {}

TransferHistoryStore::AccountList& TransferHistoryStore::listFor(const std::string& address) {
    const auto [at, added] = listIndex_.try_emplace(address, byAccount_.size());
    if (added) byAccount_.push_back({address, {}});
    return byAccount_[at->second];
}

void TransferHistoryStore::put(TransferHistoryEntry entry) {
    AccountList& list = listFor(entry.accountAddress);
    auto same = std::find_if(list.entries.begin(), list.entries.end(),
                             [&](const TransferHistoryEntry& e) { return e.id == entry.id; });
    if (same != list.entries.end()) {
        *same = std::move(entry);
    } else {
        list.entries.push_back(std::move(entry));
    }
    trim(list);
}

void TransferHistoryStore::trim(AccountList& list) {
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const TransferHistoryEntry& a, const TransferHistoryEntry& b) {
                         return a.timestamp > b.timestamp;
                     });
    if (list.entries.size() > kMaxEntriesPerAccount) list.entries.resize(kMaxEntriesPerAccount);
}

void TransferHistoryStore::trimAll() {
    for (auto& list : byAccount_) trim(list);
}

QCoro::Task<> TransferHistoryStore::save() {
    ordered_json all = ordered_json::array();
    for (const auto& list : byAccount_) {
        for (const auto& entry : list.entries) all.push_back(entry.toJson());
    }
    co_await store_.write(kStorageKey, all.dump());
}

QCoro::Task<> TransferHistoryStore::load() {
    const auto stored = co_await store_.read(kStorageKey);
    // Read whole before anything changes: text that cannot be read leaves
    // the memory state as it was.
    std::vector<TransferHistoryEntry> entries;
    if (stored && !stored->empty()) entries = decodeStored(*stored);
    byAccount_.clear();
    listIndex_.clear();
    for (auto& entry : entries) put(std::move(entry));
    trimAll();
    emit changed();
}

std::vector<TransferHistoryEntry> TransferHistoryStore::decodeStored(std::string_view stored) {
    ordered_json decoded;
    try {
        decoded = readJsonText(stored);
    } catch (const JsonTextError& e) {
        throw FormatError(std::string("The stored activity history (transfer_history_v1) cannot be read: ") +
                          e.what());
    }
    std::vector<TransferHistoryEntry> entries;
    if (!decoded.is_array()) return entries;
    for (const auto& element : decoded) {
        if (!element.is_object()) continue;
        TransferHistoryEntry entry = TransferHistoryEntry::fromJson(element);
        if (entry.id.empty() || entry.accountAddress.empty()) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<TransferHistoryEntry> TransferHistoryStore::forAccount(const std::optional<std::string>& address) const {
    if (!address) return {};
    const auto at = listIndex_.find(*address);
    return at == listIndex_.end() ? std::vector<TransferHistoryEntry>{} : byAccount_[at->second].entries;
}

QCoro::Task<> TransferHistoryStore::recordLocal(TransferHistoryEntry entry) {
    entry.timestamp = clock_.now();
    entry.isOnChain = false;
    entry.blockNumber.reset();
    put(std::move(entry));
    co_await save();
    emit changed();
}

namespace {

TransferHistoryEntry localTransfer(TransferDirection direction, std::string account, std::string counterparty,
                                   Amount amount, std::string hash) {
    TransferHistoryEntry e;
    e.id = std::string("local:") + toName(direction) + ":" + hash + ":" + account;
    e.accountAddress = std::move(account);
    e.counterpartyAddress = std::move(counterparty);
    e.amount = std::move(amount);
    e.direction = direction;
    e.txHash = std::move(hash);
    e.kind = TransferHistoryKind::transfer;
    return e;
}

}  // namespace

QCoro::Task<> TransferHistoryStore::recordSubmittedSend(Amount amount, std::string senderAddress,
                                                        std::string recipientAddress, std::string hash) {
    co_await recordLocal(localTransfer(TransferDirection::sent, std::move(senderAddress), std::move(recipientAddress),
                                       std::move(amount), std::move(hash)));
}

QCoro::Task<> TransferHistoryStore::recordSubmittedReceive(std::string receivingAddress, Amount amount,
                                                           std::string senderAddress, std::string hash) {
    co_await recordLocal(localTransfer(TransferDirection::received, std::move(receivingAddress),
                                       std::move(senderAddress), std::move(amount), std::move(hash)));
}

QCoro::Task<> TransferHistoryStore::recordSubmittedStaking(std::string address, Amount amount,
                                                           TransferHistoryKind kind, std::string hash) {
    TransferHistoryEntry e;
    e.id = std::string("local:") + toName(kind) + ":" + hash + ":" + address;
    e.accountAddress = std::move(address);
    e.amount = std::move(amount);
    e.direction = TransferDirection::sent;
    e.txHash = std::move(hash);
    e.kind = kind;
    co_await recordLocal(std::move(e));
}

// Histories kept while a local entry was matched by its counterparty's text
// hold sends to an address of another network prefix twice: the local entry
// and its on-chain entry, which confirmed nothing. Such an on-chain entry
// confirms now the oldest local entry of the same action written with other
// text and recorded before it; one that confirmed a local entry carries that
// entry's time, so no later pending action is taken for it.
bool TransferHistoryStore::confirmEntriesMissedByText() {
    bool changed = false;
    for (auto& list : byAccount_) {
        std::vector<TransferHistoryEntry*> onChain;
        for (auto& entry : list.entries) {
            if (entry.isOnChain && !entry.failed) onChain.push_back(&entry);
        }
        std::sort(onChain.begin(), onChain.end(), [](auto* a, auto* b) { return a->timestamp < b->timestamp; });
        std::vector<std::string> confirmed;
        for (TransferHistoryEntry* chainEntry : onChain) {
            const TransferHistoryEntry* oldest = nullptr;
            for (const auto& local : list.entries) {
                if (local.isOnChain || local.failed || local.counterpartyAddress == chainEntry->counterpartyAddress ||
                    !(local.timestamp < chainEntry->timestamp) || !sameAction(local, *chainEntry) ||
                    std::find(confirmed.begin(), confirmed.end(), local.id) != confirmed.end()) {
                    continue;
                }
                if (!oldest || local.timestamp < oldest->timestamp) oldest = &local;
            }
            if (!oldest) continue;
            confirmed.push_back(oldest->id);
            // As a merge dates the entries it confirms: a later refresh then
            // takes no local entry recorded after this one for it again.
            chainEntry->timestamp = std::min(chainEntry->timestamp, oldest->timestamp);
        }
        if (confirmed.empty()) continue;
        std::erase_if(list.entries, [&confirmed](const TransferHistoryEntry& e) {
            return !e.isOnChain && std::find(confirmed.begin(), confirmed.end(), e.id) != confirmed.end();
        });
        changed = true;
    }
    return changed;
}

// Only a transfer: the chain ran it, so its amount went (or, to oneself, no
// money moved but the fee). A staking action that ran without its event may
// have moved another amount than the one it asked for, or none.
bool TransferHistoryStore::settleRanSubmission(const TransferHistoryEntry& marker) {
    if (!marker.txHash) return false;
    const auto at = listIndex_.find(marker.accountAddress);
    if (at == listIndex_.end()) return false;
    AccountList& list = byAccount_[at->second];
    const auto local = std::find_if(list.entries.begin(), list.entries.end(), [&](const TransferHistoryEntry& e) {
        return !e.isOnChain && !e.failed && e.kind == TransferHistoryKind::transfer && e.txHash == marker.txHash;
    });
    if (local == list.entries.end()) return false;
    const std::optional<std::string> id = chainIdOfSameEvent(marker.id, toName(local->direction), list.address);
    if (!id) return false;
    TransferHistoryEntry settled = *local;
    settled.id = *id;
    // As the scan writes a party: prefix 42.
    if (const auto party = crypto::accountIdOf(settled.counterpartyAddress)) {
        settled.counterpartyAddress = crypto::ss58Encode(*party);
    }
    settled.timestamp = std::min(marker.timestamp, local->timestamp);
    settled.blockNumber = marker.blockNumber;
    settled.txHash.reset();
    settled.isOnChain = true;
    list.entries.erase(local);
    const auto same = std::find_if(list.entries.begin(), list.entries.end(),
                                   [&](const TransferHistoryEntry& e) { return e.id == settled.id; });
    if (same == list.entries.end()) {
        list.entries.push_back(std::move(settled));
    } else if (!same->isOnChain) {
        *same = std::move(settled);
    }
    return true;
}

QCoro::Task<> TransferHistoryStore::mergeOnChainEntries(std::vector<TransferHistoryEntry> entries) {
    // Markers that settle nothing are no news: they neither write nor notify.
    const bool anyIncoming =
        std::any_of(entries.begin(), entries.end(), [](const TransferHistoryEntry& e) { return !e.ran; });
    auto sameId = [](AccountList& list, const std::string& id) {
        return std::find_if(list.entries.begin(), list.entries.end(),
                            [&](const TransferHistoryEntry& e) { return e.id == id; });
    };
    // Equal actions of one account reach the chain in nonce order, so the
    // oldest event confirms the oldest local entry: events are taken in the
    // chain's order (the scan lists the newest block first).
    std::stable_sort(entries.begin(), entries.end(), [](const TransferHistoryEntry& a, const TransferHistoryEntry& b) {
        constexpr std::int64_t kNoBlock = std::numeric_limits<std::int64_t>::max();
        return a.blockNumber.value_or(kNoBlock) < b.blockNumber.value_or(kNoBlock);
    });
    // An extrinsic that ran settles its own submission only after the events
    // of this merge have confirmed what they confirm: none is settled twice.
    std::stable_partition(entries.begin(), entries.end(), [](const TransferHistoryEntry& e) { return !e.ran; });
    bool settledAny = false;
    for (auto& incoming : entries) {
        if (incoming.ran) {
            settledAny = settleRanSubmission(incoming) || settledAny;
            continue;
        }
        AccountList& list = listFor(incoming.accountAddress);
        if (incoming.failed) {
            for (auto& entry : list.entries) {
                if (!entry.isOnChain && incoming.txHash && entry.txHash == incoming.txHash) entry.failed = true;
            }
            continue;
        }
        auto same = sameId(list, incoming.id);
        // An event merged before has confirmed its local entry already.
        if (same != list.entries.end() && same->isOnChain) continue;
        // One event confirms one local entry: the oldest of the same action,
        // as equal actions of one account reach the chain in nonce order.
        auto confirmed = list.entries.end();
        for (auto it = list.entries.begin(); it != list.entries.end(); ++it) {
            if (!it->isOnChain && !it->failed && sameAction(*it, incoming) &&
                (confirmed == list.entries.end() || it->timestamp < confirmed->timestamp)) {
                confirmed = it;
            }
        }
        if (confirmed != list.entries.end()) {
            // The scan dates blocks one second apart back from its own clock,
            // which can put an included action after a later one still
            // pending; the submission's own time keeps the user's order.
            incoming.timestamp = std::min(incoming.timestamp, confirmed->timestamp);
            list.entries.erase(confirmed);
        }
        same = sameId(list, incoming.id);
        if (same == list.entries.end()) {
            list.entries.push_back(std::move(incoming));
        } else {
            *same = std::move(incoming);
        }
    }
    const bool missed = confirmEntriesMissedByText();
    // Nothing new and nothing to mend: nothing is written.
    if (!anyIncoming && !settledAny && !missed) co_return;
    trimAll();
    co_await save();
    emit changed();
}

}  // namespace nuv::wallet
