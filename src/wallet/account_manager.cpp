/*
 * Keeps the account list, the active id and the recovery phrases in step between the secure store
 * and memory. The operations that change the list or the active id build the new values first,
 * hand them to the store in one writeAll, and only then assign the members and emit changed(), so
 * an exception from the store leaves memory as it was. Phrases read or stored are also kept in
 * mnemonicCache_, while pendingReveal_ holds those still to be shown and is never written to the
 * store.
 */
#include "wallet/account_manager.h"

#include "base/errors.h"
#include "base/json_text.h"
#include "platform/crypto/bip39.h"
#include "platform/crypto/keyring.h"
#include "wallet/text.h"

#include <algorithm>

namespace nuv::wallet {

namespace {

using nlohmann::ordered_json;

const std::string kCannotReadList = "The stored account list (accounts_list) cannot be read: ";
const std::string kUnreadableList = kCannotReadList + "it is not a JSON list of accounts.";

}  // namespace

bool isValidRecoveryPhrase(std::string_view phrase) { return crypto::validateMnemonic(phrase); }

ordered_json WalletAccount::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id;
    j["name"] = name;
    j["address"] = address;
    return j;
}

WalletAccount WalletAccount::fromJson(const ordered_json& object) {
    if (!object.is_object()) throw FormatError(kUnreadableList);
    for (const char* key : {"id", "name", "address"}) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string()) throw FormatError(kUnreadableList);
    }
    return {object["id"].get<std::string>(), object["name"].get<std::string>(),
            object["address"].get<std::string>()};
}

// One bad element rejects the whole list: fromJson throws and no partial list is returned. Parser
// errors are turned into FormatError too, so callers meet one kind of failure.
std::vector<WalletAccount> decodeAccountList(std::string_view stored) {
    ordered_json decoded;
    try {
        decoded = readJsonText(stored);
    } catch (const JsonTextError& e) {
        throw FormatError(kCannotReadList + e.what());
    }
    if (!decoded.is_array()) throw FormatError(kUnreadableList);
    std::vector<WalletAccount> accounts;
    for (const auto& element : decoded) accounts.push_back(WalletAccount::fromJson(element));
    return accounts;
}

std::string encodeAccountList(const std::vector<WalletAccount>& accounts) {
    ordered_json list = ordered_json::array();
    for (const auto& account : accounts) list.push_back(account.toJson());
    return list.dump();
}

AccountManager::AccountManager(platform::SecureStore& store, platform::Clock& clock, QObject* parent)
    : QObject(parent), store_(store), clock_(clock) {}

// Returns a copy, or nothing when no id is set or the id names no account in the list.
std::optional<WalletAccount> AccountManager::activeAccount() const {
    if (!activeId_) return std::nullopt;
    for (const auto& account : accounts_) {
        if (account.id == *activeId_) return account;
    }
    return std::nullopt;
}

QCoro::Task<> AccountManager::loadAccounts() {
    const auto stored = co_await store_.read(StorageKeys::kAccountsList);
    // Without a stored list the accounts already in memory stay. Decoding goes into a local, so a
    // FormatError leaves accounts_ and activeId_ untouched.
    std::vector<WalletAccount> loaded = stored ? decodeAccountList(*stored) : accounts_;
    const auto activeId = co_await store_.read(StorageKeys::kActiveAccountId);
    accounts_ = std::move(loaded);
    activeId_.reset();
    // A stored active id counts only if the list has an account with it; otherwise the first
    // account becomes active. That choice is made in memory and is not written back here.
    if (activeId && std::any_of(accounts_.begin(), accounts_.end(), [&](auto& a) { return a.id == *activeId; })) {
        activeId_ = *activeId;
    } else if (!accounts_.empty()) {
        activeId_ = accounts_.front().id;
    }
    emit changed();
}

std::vector<platform::StoreEntry> AccountManager::listEntries(const std::vector<WalletAccount>& accounts,
                                                              const std::optional<std::string>& activeId) const {
    return {{StorageKeys::kAccountsList, encodeAccountList(accounts)}, {StorageKeys::kActiveAccountId, activeId}};
}

// The active id goes through activeAccount(), so an id that matches no account is saved as no
// value.
QCoro::Task<> AccountManager::saveAccounts() {
    const auto active = activeAccount();
    co_await store_.writeAll(listEntries(accounts_, active ? std::optional(active->id) : std::nullopt));
}

QCoro::Task<std::string> AccountManager::unusedId() {
    // The clock can go back and two accounts can be made in one millisecond:
    // bump the id until neither an account nor a stored phrase uses it.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now().time_since_epoch());
    // If the clock gives 5000 and an account has the id "5000", the loop tries "5001", then
    // "5002", until one is free.
    std::int64_t candidate = now.count();
    while (true) {
        const std::string id = std::to_string(candidate);
        const bool inList = std::any_of(accounts_.begin(), accounts_.end(), [&](auto& a) { return a.id == id; });
        if (!inList) {
            // The list alone is not enough: storeMnemonicForAccount takes an id without checking
            // it against the list, so a phrase can exist where no account does, and a new account
            // must not overwrite it.
            const auto storedPhrase = co_await store_.read(StorageKeys::accountMnemonicKey(id));
            if (!storedPhrase) co_return std::string(id);
        }
        ++candidate;
    }
}

// Works on local copies until the store write has succeeded. Key derivation comes before the
// write, so a phrase that cannot give a key pair throws with nothing stored and nothing changed in
// memory.
QCoro::Task<WalletAccount> AccountManager::addAccount(std::optional<std::string> phrase, std::string name) {
    crypto::SecretString mnemonic;
    if (phrase && !trimWhitespace(*phrase).empty()) {
        mnemonic = crypto::SecretString(trimWhitespace(*phrase));
    } else {
        mnemonic = crypto::generateMnemonic(12);
    }
    // The mnemonic is held in its own buffer by now, so the argument can be wiped before the first
    // co_await suspends the coroutine.
    if (phrase) crypto::wipe(*phrase);
    const std::string address = crypto::addressOf(crypto::keyPairFromPhrase(mnemonic.view()));

    const std::string id = co_await unusedId();
    WalletAccount account{id, std::move(name), address};
    std::vector<WalletAccount> next = accounts_;
    next.push_back(account);

    // The list, the active id and the phrase belong together: one write.
    auto entries = listEntries(next, id);
    entries.emplace_back(StorageKeys::accountMnemonicKey(id), std::string(mnemonic.view()));
    co_await store_.writeAll(std::move(entries));

    accounts_ = std::move(next);
    activeId_ = id;
    // Clone before move: the next line empties mnemonic. The cache and the reveal map each own a
    // separate buffer, so clearing the reveal leaves the cached phrase usable.
    mnemonicCache_.insert_or_assign(id, mnemonic.clone());
    pendingReveal_.insert_or_assign(id, std::move(mnemonic));
    emit changed();
    co_return WalletAccount(account);
}

QCoro::Task<> AccountManager::setActive(std::string id) {
    if (std::none_of(accounts_.begin(), accounts_.end(), [&](auto& a) { return a.id == id; })) {
        throw StateError("No account with this id is kept on this device.");
    }
    co_await store_.writeAll(listEntries(accounts_, id));
    activeId_ = id;
    emit changed();
}

// With accounts A, B and C and A active, deleting B keeps A active, deleting A makes B active, and
// deleting the last account left leaves no active id. An id that is not in the list leaves the
// list as it is, but the write and changed() still happen.
QCoro::Task<> AccountManager::deleteAccount(std::string id) {
    std::vector<WalletAccount> next = accounts_;
    std::erase_if(next, [&](auto& a) { return a.id == id; });
    std::optional<std::string> nextActive;
    if (const auto active = activeAccount(); active && active->id != id) {
        nextActive = active->id;
    } else if (!next.empty()) {
        nextActive = next.front().id;
    }
    auto entries = listEntries(next, nextActive);
    // The phrase entry, without a value, goes into the same write as the shorter list, so the two
    // cannot come apart.
    entries.emplace_back(StorageKeys::accountMnemonicKey(id), std::nullopt);
    co_await store_.writeAll(std::move(entries));

    accounts_ = std::move(next);
    activeId_ = nextActive;
    mnemonicCache_.erase(id);
    pendingReveal_.erase(id);
    emit changed();
}

// Stores the trimmed phrase under the id whether or not an account has it. The cache and the
// reveal map are updated only after the write, so a failed write leaves both as they were.
QCoro::Task<> AccountManager::storeMnemonicForAccount(std::string id, std::string phrase, bool markForReveal) {
    crypto::SecretString trimmed(trimWhitespace(phrase));
    crypto::wipe(phrase);
    co_await store_.write(StorageKeys::accountMnemonicKey(id), std::string(trimmed.view()));
    if (markForReveal) pendingReveal_.insert_or_assign(id, trimmed.clone());
    mnemonicCache_.insert_or_assign(id, std::move(trimmed));
    emit changed();
}

// Answers from the cache when it can and otherwise reads the store and fills the cache. A missing
// phrase is not remembered, so a later call asks the store again. The caller gets its own clone,
// which it can drop without touching the cached one.
QCoro::Task<std::optional<crypto::SecretString>> AccountManager::loadMnemonicForAccount(std::string id) {
    if (const auto it = mnemonicCache_.find(id); it != mnemonicCache_.end()) {
        co_return std::optional<crypto::SecretString>(it->second.clone());
    }
    auto stored = co_await store_.read(StorageKeys::accountMnemonicKey(id));
    if (!stored) co_return std::optional<crypto::SecretString>();
    crypto::SecretString phrase(*stored);
    crypto::wipe(*stored);
    mnemonicCache_.insert_or_assign(id, phrase.clone());
    co_return std::optional<crypto::SecretString>(std::move(phrase));
}

// Replaces a phrase already waiting under this id. Memory only: the mark does not survive a
// restart.
void AccountManager::markMnemonicForReveal(const std::string& id, std::string_view phrase) {
    pendingReveal_.insert_or_assign(id, crypto::SecretString(trimWhitespace(phrase)));
    emit changed();
}

// Reading does not use up the mark; it stays until it is cleared or the account is deleted.
std::optional<std::string> AccountManager::getPendingRevealMnemonic(const std::string& id) const {
    const auto it = pendingReveal_.find(id);
    if (it == pendingReveal_.end()) return std::nullopt;
    return std::string(it->second.view());
}

// Drops only the mark; the cached and the stored phrase stay. changed() is emitted even when
// nothing was waiting.
void AccountManager::clearPendingRevealForAccount(const std::string& id) {
    pendingReveal_.erase(id);
    emit changed();
}

void AccountManager::clearAllPendingRevealMnemonics() {
    pendingReveal_.clear();
    emit changed();
}

}  // namespace nuv::wallet
