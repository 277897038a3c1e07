/*
 * Reads an account's staking state from the chain and sends its bond, nominate and unbond
 * transactions. A status read follows the links between stash and controller, since either may be
 * the account asked about, and collects the active stake and the nominated validators along the
 * way. The secure store holds the last known targets for each address: nominate and a successful
 * status read fill it, and status falls back on it when the chain yields none for an account with
 * stake. Transactions go through signAndSubmit, with the nonce given by the caller for bond and
 * nominate, and asked from the node for unbond.
 */
#include "wallet/staking_service.h"

#include "base/errors.h"
#include "base/json_text.h"
#include "base/keyed_hash.h"
#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "platform/debug_log.h"
#include "wallet/signing.h"
#include "wallet/text.h"
#include "wallet/tx_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace nuv::wallet {

using platform::debugLog;
using types::pallet_staking::Nominations;
using types::pallet_staking::StakingLedger;

namespace {

// Storage keys and MultiAddress::Id take the bare account id, so the network prefix and checksum
// of the address are left behind here.
Bytes accountIdOf(const std::string& address) {
    const crypto::Ss58Address decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

std::string addressOf(const Bytes& accountId) { return crypto::ss58Encode(accountId); }

// An id as an address where it is one, else as hex (for the debug log).
std::string idText(const Bytes& id) {
    if (id.size() == 32) return addressOf(id);
    return crypto::toHex(id);
}

std::string ledgerText(const std::optional<StakingLedger>& ledger) {
    if (!ledger) return "null";
    std::string text = "StakingLedger{stash: " + idText(ledger->stash) + ", total: " + ledger->total.str() +
                       ", active: " + ledger->active.str() + ", unlocking: [";
    for (std::size_t i = 0; i < ledger->unlocking.size(); ++i) {
        if (i > 0) text += ", ";
        text += ledger->unlocking[i].value.str() + " at era " + ledger->unlocking[i].era.str();
    }
    return text + "]}";
}

std::string nominationsText(const std::optional<Nominations>& nominations) {
    if (!nominations) return "null";
    std::string text = "Nominations{targets: [";
    for (std::size_t i = 0; i < nominations->targets.size(); ++i) {
        if (i > 0) text += ", ";
        text += idText(nominations->targets[i]);
    }
    return text + "], submittedIn: " + std::to_string(nominations->submittedIn) +
           ", suppressed: " + (nominations->suppressed ? "true" : "false") + "}";
}

std::string listText(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        text += items[i];
    }
    return text + "]";
}

// Accounts under their addresses, in the order first added.
struct Candidates {
    // A linear search is enough: a status read adds at most the account, its controller and the
    // stash of each of their two ledgers.
    std::vector<std::pair<std::string, Bytes>> items;
    void add(const std::string& address, const Bytes& id) {
        const bool present = std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.first == address; });
        if (!present) items.emplace_back(address, id);
    }
};

void addUnique(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The items not yet in the list, in their order: a set of what is there, as a
// damaged cache may hold many.
void addAllUnique(std::vector<std::string>& list, const std::vector<std::string>& items) {
    list.reserve(list.size() + items.size());  // the set views the list's strings
    // Short strings keep their characters inside the string object, so a reallocation during the
    // loop would leave these views dangling; the room reserved above rules that out.
    std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> seen(list.begin(), list.end());
    for (const std::string& item : items) {
        // The view that goes into the set is of the string in items, which outlives it. Duplicates
        // within items are dropped too: a list of A with items B, A, B ends as A, B.
        if (seen.insert(item).second) list.push_back(item);
    }
}

}  // namespace

// The version is part of the key: raising it makes the entries written so far unreachable.
std::string StakingService::nominationCacheKey(const std::string& address) {
    return "staking_nomination_targets_v1:" + address;
}

QCoro::Task<std::vector<std::string>> StakingService::loadCachedNominationTargets(platform::SecureStore& store,
                                                                                  std::string address) {
    // The cache is only a fallback, so a missing entry, JSON that is no array and a failed read
    // all end in an empty list, not in an error.
    std::vector<std::string> targets;
    try {
        const std::optional<std::string> stored = co_await store.read(nominationCacheKey(address));
        if (stored && !stored->empty()) {
            const nlohmann::ordered_json value = readJsonText(*stored);
            if (value.is_array()) {
                for (const nlohmann::ordered_json& item : value) {
                    // An element that is no string is kept as its JSON text: ["A", 7] gives "A"
                    // and "7".
                    targets.push_back(item.is_string() ? item.get<std::string>() : item.dump());
                }
            }
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: cached nomination targets decode failed: ") + logText(e));
        // Drops what was read before the failure, so that half a list is never taken for the
        // whole.
        targets.clear();
    }
    co_return std::vector<std::string>(std::move(targets));
}

// Replaces the stored list as a whole, in the order given and without blanks or repeats: A, "", A,
// B is stored as ["A","B"]. A failed write is thrown to the caller; status and nominate both catch
// it.
QCoro::Task<> StakingService::saveCachedNominationTargets(platform::SecureStore& store, std::string address,
                                                          std::vector<std::string> targets) {
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::string> seen;
    for (std::string& target : targets) {
        if (trimWhitespace(target).empty()) continue;
        if (std::find(seen.begin(), seen.end(), target) != seen.end()) continue;
        // The copy has to come before the move below, which empties target.
        seen.push_back(target);
        list.push_back(std::move(target));
    }
    co_await store.write(nominationCacheKey(address), list.dump());
}

// The store is held by reference and must outlive the service and each task that still uses it.
StakingService::StakingService(std::shared_ptr<rpc::RpcClient> client, std::shared_ptr<const Nuv> api,
                               platform::SecureStore& store)
    : client_(std::move(client)), api_(std::move(api)), store_(store) {}

QCoro::Task<std::vector<std::string>> StakingService::validators() {
    // The task's own share of the API root keeps it alive through the wait, even if the service is
    // destroyed meanwhile. The other methods do the same.
    const auto api = api_;
    const std::vector<Bytes> ids = co_await api->queries.session.validators();
    std::vector<std::string> list;
    for (const Bytes& id : ids) list.push_back(addressOf(id));
    co_return std::vector<std::string>(std::move(list));
}

// Works in three steps, each feeding the next: bonded gives the controller, the ledgers give stake
// and stash, and nominators is read for all accounts found. Asked about a controller C with stash
// S, bonded(C) is empty, ledger(C) names S, and the targets turn up under S. A failed read is
// noted and the remaining ones go on.
QCoro::Task<StakingStatus> StakingService::status(std::string address) {
    const auto api = api_;
    platform::SecureStore& store = store_;
    debugLog("STAKING: status for active account (controller?) " + address);
    const Bytes self = accountIdOf(address);
    Candidates ledgerCandidates;
    Candidates nominatorCandidates;
    ledgerCandidates.add(address, self);
    nominatorCandidates.add(address, self);
    std::optional<Amount> active;
    std::optional<std::string> unknown;

    const auto addAccountCandidate = [&](const std::string& label, const Bytes& id) {
        // Only a 32-byte id can be turned into an address and used as a key; anything else is
        // passed over. An account that is its own controller is already listed and is not read
        // twice.
        if (id.size() != 32) return;
        const std::string candidate = addressOf(id);
        debugLog("STAKING: " + label + " = " + candidate);
        ledgerCandidates.add(candidate, id);
        nominatorCandidates.add(candidate, id);
    };

    try {
        const std::optional<Bytes> controller = co_await api->queries.staking.bonded(self);
        if (controller) addAccountCandidate("bonded(" + address + ") controller", *controller);
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: error reading bonded: ") + logText(e));
        // Its controller may hold the ledger.
        unknown = printedText(e);
    }

    // Only the candidates known now: a stash found in a ledger is read for
    // its nominations, not for another ledger.
    const std::size_t ledgerCount = ledgerCandidates.items.size();
    for (std::size_t i = 0; i < ledgerCount; ++i) {
        // Copies, not references: addAccountCandidate below may grow this very vector and move its
        // elements.
        const auto [candidate, id] = ledgerCandidates.items[i];
        try {
            const std::optional<StakingLedger> ledger = co_await api->queries.staking.ledger(id);
            debugLog("STAKING: ledger(" + candidate + ") = " + ledgerText(ledger));
            if (ledger) {
                // If both the account and its controller have a ledger, the one read last, the
                // controller's, decides.
                active = ledger->active;
                // Has its own handler so that an unusable stash does not count as a failed ledger
                // read: the active amount is already known.
                try {
                    addAccountCandidate("ledger.stash", ledger->stash);
                } catch (const std::exception& e) {
                    debugLog(std::string("STAKING: error decoding ledger.stash: ") + logText(e));
                }
            }
        } catch (const std::exception& e) {
            debugLog("STAKING: error reading ledger(" + candidate + "): " + logText(e));
            // The first failure is the one reported; later ones go to the debug log only.
            if (!unknown) unknown = printedText(e);
        }
    }

    std::vector<std::string> targets;
    // Kept apart from unknown: the stake can be known while the nominations are not, and the other
    // way round.
    std::optional<std::string> targetsUnknown;
    for (std::size_t i = 0; i < nominatorCandidates.items.size(); ++i) {
        const auto [candidate, id] = nominatorCandidates.items[i];
        try {
            const std::optional<Nominations> nominations = co_await api->queries.staking.nominators(id);
            debugLog("STAKING: nominatorsOpt = " + nominationsText(nominations) +
                     " (runtimeType=Option<Nominations>) for nominators key " + candidate);
            if (nominations) {
                for (const Bytes& target : nominations->targets) {
                    // One target that cannot be encoded costs only itself; the rest of the list is
                    // still used.
                    try {
                        addUnique(targets, addressOf(target));
                    } catch (const std::exception& e) {
                        debugLog("STAKING: skipping target " + crypto::toHex(target) + ": " + logText(e));
                    }
                }
            }
        } catch (const std::exception& e) {
            debugLog("STAKING: error reading nominators for " + candidate + ": " + logText(e));
            if (!targetsUnknown) targetsUnknown = printedText(e);
        }
    }

    // Without active stake an empty list is taken as it is, and old targets are not brought back.
    // The cached ones stand in also when the nominators reads failed; targetsUnknown then stays
    // set beside them.
    if (targets.empty() && active && *active > 0) {
        const std::vector<std::string> cached = co_await loadCachedNominationTargets(store, address);
        if (!cached.empty()) {
            debugLog("STAKING: using cached nomination targets while on-chain nominators storage is empty: " +
                     listText(cached));
            addAllUnique(targets, cached);
        }
    } else if (!targets.empty()) {
        try {
            // Stored under the address asked about, not under the stash where the targets were
            // found, as the fallback above looks there. An empty list is not written, so it cannot
            // erase the cached one.
            co_await saveCachedNominationTargets(store, address, targets);
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: cached nomination targets write failed: ") + logText(e));
        }
    }
    // A value and its failure can be set together: if bonded fails but the account's own ledger is
    // read, both active and unknown are filled.
    co_return StakingStatus{std::move(active), std::move(unknown), std::move(targets), std::move(targetsUnknown)};
}

QCoro::Task<std::optional<Amount>> StakingService::estimateBondAndNominateFee(std::string address, Amount amount,
                                                                               std::optional<Amount> bonded,
                                                                               std::string validator) {
    const auto api = api_;
    const auto client = client_;
    std::optional<Amount> total;
    try {
        const auto& txs = api->extrinsics.staking;
        std::vector<types::sp_runtime::MultiAddress> targets;
        targets.emplace_back(types::sp_runtime::MultiAddress::Id{accountIdOf(validator)});
        std::vector<Bytes> calls;
        // The same test as in bond, so with the same bonded value the estimate prices the kind of
        // call that will be sent.
        calls.push_back(bondsExtra(bonded) ? txs.bondExtra(amount).encode() : txs.bond(amount).encode());
        calls.push_back(txs.nominate(std::move(targets)).encode());
        // The two go out on consecutive nonces: one question for both.
        std::uint32_t nonce = co_await api->rpc.system.accountNextIndex(address);
        for (Bytes& call : calls) {
            // With a next index of 7 the bond call is estimated at nonce 7 and the nomination at
            // 8.
            const std::optional<Amount> fee = co_await estimateCallFee(api, client, std::move(call), address, nonce++);
            // The sum starts with the first fee that arrives: 12 and 5 give 17, while no fee at
            // all leaves no value instead of a fee of 0.
            if (fee) total = total.value_or(Amount(0)) + *fee;
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: fee estimate error: ") + logText(e));
    }
    co_return std::optional<Amount>(std::move(total));
}

// Unlike status, lets a failed read through to the caller, so an empty result means that no ledger
// was found and not that the node failed to answer. A ledger with nothing active gives 0.
QCoro::Task<std::optional<Amount>> StakingService::bondedAmount(std::string address) {
    const auto api = api_;
    const Bytes accountId = accountIdOf(address);
    const std::optional<Bytes> controller = co_await api->queries.staking.bonded(accountId);
    // The ledger is stored under the controller. Without a bonded entry the account may itself be
    // a controller, so its own id is tried.
    const std::optional<StakingLedger> ledger = co_await api->queries.staking.ledger(controller ? *controller : accountId);
    co_return ledger ? std::optional<Amount>(ledger->active) : std::nullopt;
}

QCoro::Task<std::uint32_t> StakingService::nextNonce(std::string address) {
    const auto api = api_;
    const std::uint32_t nonce = co_await api->rpc.system.accountNextIndex(address);
    co_return nonce;
}

// bonded picks the call: the chain refuses a plain bond from a stash that is already bonded, and
// bond_extra from one that is not. The key is used by reference until the submission ends and must
// live that long.
QCoro::Task<std::string> StakingService::bond(const SigningKey& key, Amount amount, std::optional<Amount> bonded,
                                              std::uint32_t nonce) {
    const auto api = api_;
    const auto& txs = api->extrinsics.staking;
    Bytes call = bondsExtra(bonded) ? txs.bondExtra(amount).encode() : txs.bond(amount).encode();
    std::string hash = co_await signAndSubmit(api, client_, key.keyPair(), key.address(), std::move(call), nonce);
    co_return hash;
}

QCoro::Task<std::string> StakingService::nominate(const SigningKey& key, std::string validator, std::uint32_t nonce) {
    const auto api = api_;
    platform::SecureStore& store = store_;
    std::vector<types::sp_runtime::MultiAddress> targets;
    targets.emplace_back(types::sp_runtime::MultiAddress::Id{accountIdOf(validator)});
    Bytes call = api->extrinsics.staking.nominate(std::move(targets)).encode();
    const std::string address = key.address();
    // If this throws, the cache below is left as it was, even where the transaction may have
    // reached the node.
    std::string hash = co_await signAndSubmit(api, client_, key.keyPair(), address, std::move(call), nonce);
    // The transaction is out by now: a failed cache write must not look like a failed nomination,
    // or the user might send it again.
    try {
        // A new nomination replaces the earlier targets on the chain, so the cached list is
        // replaced as well, not extended.
        std::vector<std::string> nominated{validator};
        co_await saveCachedNominationTargets(store, address, std::move(nominated));
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: cached nomination targets write failed: ") + logText(e));
    }
    co_return hash;
}

QCoro::Task<std::string> StakingService::unbond(const SigningKey& key, Amount amount) {
    const auto api = api_;
    Bytes call = api->extrinsics.staking.unbond(amount).encode();
    // No nonce is passed, so prepareSigning asks the node for the next one. The cached targets
    // stay, as unbonding does not itself withdraw a nomination.
    std::string hash = co_await signAndSubmit(api, client_, key.keyPair(), key.address(), std::move(call));
    co_return hash;
}

}  // namespace nuv::wallet
