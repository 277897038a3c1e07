#pragma once
// The one door to an account's signing key. Every action that signs (a
// transfer and its fee estimate, staking, the prediction engine) asks here
// for the key of the account it acts for; nothing else loads a recovery
// phrase to sign with.
//
//   wallet::AccountSigner signer(accounts, store);
//   wallet::AccountSigner::Outcome got =
//       co_await signer.signingKeyFor(account, wallet::LegacyPhraseMigration{std::move(auth.pin), "SEND: "});
//   if (!got.key) { ... say why: got.refusal ... }
//   co_await service.sendTransfer(amount, std::move(*got.key), recipient);
//
// The phrase lives only inside signingKeyFor, in wiped buffers; the key pair
// is handed out once, inside a SigningKey that wipes it when it goes.

#include "platform/crypto/secure_buffer.h"
#include "platform/secure_store.h"
#include "wallet/account_manager.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace nuv::crypto {
class Sr25519KeyPair;
}

namespace nuv::wallet {

// An account's sr25519 key pair for one action. Move-only; the secret is
// wiped when the key is destroyed.
class SigningKey {
public:
    explicit SigningKey(crypto::Sr25519KeyPair keyPair);
    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;
    ~SigningKey();

    const crypto::Sr25519KeyPair& keyPair() const { return *keyPair_; }
    // The SS58 address (prefix 42) of its public key.
    const std::string& address() const { return address_; }

private:
    std::unique_ptr<crypto::Sr25519KeyPair> keyPair_;
    std::string address_;
};

// Why an account cannot sign on this device.
enum class SignerRefusal {
    noPhrase,         // this device holds no recovery phrase for the account
    invalidPhrase,    // the stored phrase, trimmed, is not a valid BIP-39 phrase
    addressMismatch,  // the phrase's key pair has another address
};

// Lets an account without a phrase of its own take the phrase that earlier
// versions kept encrypted with the PIN (and store it as its own).
struct LegacyPhraseMigration {
    // The PIN typed for this action; none after device authentication, which
    // cannot open the older phrase. Wiped once used.
    std::optional<std::string> typedPin;
    // Area of the debug line that announces the attempt ("SEND: ", "FEE: ").
    std::string logArea = "SEND: ";
};

class AccountSigner {
public:
    struct Outcome {
        // Set when the account can sign; then `refusal` is empty.
        std::optional<SigningKey> key;
        std::optional<SignerRefusal> refusal;
        // The address of the phrase's key pair once one was derived (also on
        // a mismatch), for the caller's debug lines.
        std::optional<std::string> derivedAddress;
    };

    AccountSigner(AccountManager& accounts, platform::SecureStore& store);

    // The account's stored phrase (without one, and with `legacy` given, the
    // older encrypted phrase when the typed PIN opens it and it belongs to the
    // account; it is then stored under the account, not marked for reveal),
    // trimmed, checked to be BIP-39 and to derive the account's address. A
    // refusal is an outcome, not an exception; store failures propagate.
    QCoro::Task<Outcome> signingKeyFor(WalletAccount account, std::optional<LegacyPhraseMigration> legacy = {});

private:
    AccountManager& accounts_;
    platform::SecureStore& store_;
};

// The phrase that earlier versions kept encrypted with the PIN
// ("mnemonic_blob", "mnemonic_nonce", keyed by "pin_salt"), when the PIN
// opens it and its key pair has `address`; nothing otherwise (no PIN, keys
// missing, wrong PIN, damaged data, another account's phrase). Never fails
// and never writes to the store.
QCoro::Task<std::optional<crypto::SecretString>> tryLoadLegacyMnemonicForAccount(platform::SecureStore& store,
                                                                                  std::string address,
                                                                                  std::optional<std::string> pin);

}  // namespace nuv::wallet
