#pragma once

#include "platform/clock.h"
#include "platform/crypto/secure_buffer.h"
#include "platform/secure_store.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nuv::wallet {

// One account kept on this machine.
struct WalletAccount {
    std::string id;       // decimal milliseconds since the epoch at creation
    std::string name;     // as the user typed it
    std::string address;  // SS58, prefix 42

    nlohmann::ordered_json toJson() const;
    // FormatError unless the object holds string "id", "name" and "address";
    // other keys are ignored.
    static WalletAccount fromJson(const nlohmann::ordered_json& object);
    bool operator==(const WalletAccount&) const = default;
};

// The accounts of a stored "accounts_list" text, in its order; a FormatError
// saying what is wrong when it is not a JSON list of accounts.
std::vector<WalletAccount> decodeAccountList(std::string_view stored);
// The text saved under "accounts_list" for these accounts.
std::string encodeAccountList(const std::vector<WalletAccount>& accounts);

// Whether the text (already trimmed) is a valid BIP-39 recovery phrase, as an
// imported phrase must be.
bool isValidRecoveryPhrase(std::string_view phrase);

// Forms secure-store key names.
struct StorageKeys {
    static constexpr const char* kAccountsList = "accounts_list";
    static constexpr const char* kActiveAccountId = "active_account_id";
    static std::string accountMnemonicKey(const std::string& id) { return "acc_mnemonic_" + id; }
};

// The accounts kept on this machine, the active one, and their recovery
// phrases in the secure store. Every change is persisted before it shows in
// memory, in one atomic store write, so a failed write changes nothing.
class AccountManager : public QObject {
    Q_OBJECT
public:
    AccountManager(platform::SecureStore& store, platform::Clock& clock, QObject* parent = nullptr);

    // A stored list that cannot be read fails with a FormatError and is left
    // as it is in the store.
    QCoro::Task<> loadAccounts();

    std::vector<WalletAccount> accounts() const { return accounts_; }
    std::optional<WalletAccount> activeAccount() const;

    // Makes an account from the phrase (or a new 12-word phrase when it is
    // absent or blank), makes it active and marks its phrase for reveal.
    QCoro::Task<WalletAccount> addAccount(std::optional<std::string> phrase, std::string name);
    // StateError when no account has the id; nothing changes then.
    QCoro::Task<> setActive(std::string id);
    QCoro::Task<> deleteAccount(std::string id);
    QCoro::Task<> saveAccounts();

    QCoro::Task<> storeMnemonicForAccount(std::string id, std::string phrase, bool markForReveal);
    // The account's phrase, or nothing when this device holds none.
    QCoro::Task<std::optional<crypto::SecretString>> loadMnemonicForAccount(std::string id);

    void markMnemonicForReveal(const std::string& id, std::string_view phrase);
    std::optional<std::string> getPendingRevealMnemonic(const std::string& id) const;
    void clearPendingRevealForAccount(const std::string& id);
    void clearAllPendingRevealMnemonics();

signals:
    void changed();

private:
    QCoro::Task<std::string> unusedId();
    std::vector<platform::StoreEntry> listEntries(const std::vector<WalletAccount>& accounts,
                                                  const std::optional<std::string>& activeId) const;

    platform::SecureStore& store_;
    platform::Clock& clock_;
    std::vector<WalletAccount> accounts_;
    std::optional<std::string> activeId_;
    std::map<std::string, crypto::SecretString> mnemonicCache_;
    std::map<std::string, crypto::SecretString> pendingReveal_;
};

}  // namespace nuv::wallet
