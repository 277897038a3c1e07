/*
 * Turns an account's recovery phrase into a signing key, and gives a refusal when there is no
 * phrase, when it is not valid BIP-39 or when it belongs to another address. The phrase is asked
 * of AccountManager first; only when it has none, and the caller passed a LegacyPhraseMigration,
 * is the older PIN-encrypted phrase tried. A phrase found that way is stored under the account
 * before it is used, so the next call finds it by the normal path.
 */
#include "wallet/account_signer.h"

#include "base/errors.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/bip39.h"
#include "platform/crypto/keyring.h"
#include "platform/debug_log.h"
#include "wallet/key_store.h"
#include "wallet/pin_crypto.h"
#include "wallet/text.h"

namespace nuv::wallet {

using platform::debugLog;

// address_ is computed from *keyPair_, which relies on keyPair_ being declared first in the class:
// members are initialized in declaration order.
SigningKey::SigningKey(crypto::Sr25519KeyPair keyPair)
    : keyPair_(std::make_unique<crypto::Sr25519KeyPair>(std::move(keyPair))),
      address_(crypto::addressOf(*keyPair_)) {}

// Defaulted here and not in the header, where Sr25519KeyPair is only forward-declared: unique_ptr
// needs the complete type to destroy it.
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

AccountSigner::AccountSigner(AccountManager& accounts, platform::SecureStore& store)
    : accounts_(accounts), store_(store) {}

QCoro::Task<AccountSigner::Outcome> AccountSigner::signingKeyFor(WalletAccount account,
                                                                  std::optional<LegacyPhraseMigration> legacy) {
    Outcome outcome;
    std::optional<crypto::SecretString> phrase;
    try {
        phrase = co_await accounts_.loadMnemonicForAccount(account.id);
        if (!phrase && legacy) {
            debugLog(legacy->logArea + "no per-account mnemonic, trying legacy migration...");
            // A copy: the migration wipes its own, this one is wiped below.
            phrase = co_await tryLoadLegacyMnemonicForAccount(store_, account.address, legacy->typedPin);
            // A failed store write propagates, so a migrated phrase is not signed with until it
            // has been saved.
            if (phrase) co_await accounts_.storeMnemonicForAccount(account.id, std::string(phrase->view()), false);
        }
    } catch (...) {
        // The typed PIN is wiped on both ways out, here before rethrowing and below after a normal
        // lookup.
        if (legacy && legacy->typedPin) crypto::wipe(*legacy->typedPin);
        throw;
    }
    if (legacy && legacy->typedPin) crypto::wipe(*legacy->typedPin);
    if (!phrase) {
        outcome.refusal = SignerRefusal::noPhrase;
        co_return Outcome(std::move(outcome));
    }

    const crypto::SecretString trimmed(trimWhitespace(phrase->view()));
    phrase.reset();
    if (!crypto::validateMnemonic(trimmed.view())) {
        outcome.refusal = SignerRefusal::invalidPhrase;
        co_return Outcome(std::move(outcome));
    }
    SigningKey key(crypto::keyPairFromPhrase(trimmed.view()));
    // Set before the comparison, so that a mismatch also tells the caller which address the phrase
    // gives.
    outcome.derivedAddress = key.address();
    if (key.address() != account.address) {
        outcome.refusal = SignerRefusal::addressMismatch;
    } else {
        outcome.key.emplace(std::move(key));
    }
    co_return Outcome(std::move(outcome));
}

// Decrypts with the key derived from the PIN and the stored salt, then accepts the result only if
// it is valid BIP-39 and derives the wanted address. Addresses are compared as text, so `address`
// must be written the way addressOf writes it.
QCoro::Task<std::optional<crypto::SecretString>> tryLoadLegacyMnemonicForAccount(platform::SecureStore& store,
                                                                                  std::string address,
                                                                                  std::optional<std::string> pin) {
    std::optional<crypto::SecretString> found;
    // Without a PIN nothing can be decrypted, so the store is not read at all.
    if (!pin || pin->empty()) co_return std::optional<crypto::SecretString>();
    try {
        const std::optional<std::string> salt = co_await store.read(KeyStore::kSaltKey);
        const std::optional<std::string> blob = co_await store.read("mnemonic_blob");
        const std::optional<std::string> nonce = co_await store.read("mnemonic_nonce");
        if (!salt || !blob || !nonce) {
            debugLog("SEND: no legacy mnemonic blob/nonce found.");
        } else {
            const crypto::SecretBytes key = PinCrypto::deriveKeyFromPin(*pin, crypto::base64Decode(*salt));
            const crypto::SecretString decrypted = PinCrypto::decryptLegacyMnemonic(*blob, *nonce, key);
            crypto::SecretString phrase(trimWhitespace(decrypted.view()));
            if (!crypto::validateMnemonic(phrase.view())) {
                debugLog("SEND: legacy mnemonic failed BIP39 validation.");
            } else {
                const std::string legacyAddress = crypto::addressOf(crypto::keyPairFromPhrase(phrase.view()));
                debugLog("SEND: legacy mnemonic address: " + legacyAddress);
                if (legacyAddress == address) {
                    debugLog("SEND: legacy mnemonic MATCHES active account, migrating.");
                    found.emplace(std::move(phrase));
                } else {
                    debugLog("SEND: legacy mnemonic address does not match active account.");
                }
            }
        }
    } catch (const std::exception& e) {
        debugLog(std::string("SEND: legacy mnemonic decrypt/match failed: ") + logText(e));
        found.reset();
    }
    // Reached after success and after a caught failure alike, since the try block never returns.
    crypto::wipe(*pin);
    co_return std::optional<crypto::SecretString>(std::move(found));
}

}  // namespace nuv::wallet
