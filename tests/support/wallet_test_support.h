#pragma once
// Shared pieces of the wallet and screen tests: the development
// accounts, seeding accounts without phrases, capturing the debug log and
// awaiting a pushed screen's result.

#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/base64.h"
#include "platform/debug_log.h"
#include "platform/secure_store.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/pin_crypto.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nuv::test {

inline const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
inline const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
inline const std::string kUser2Phrase = "great issue force blade army liquid life alert cloud burger radar main";
inline const std::string kUser2Address = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";
inline const std::string kUser3Address = "5FkP3isVF9XMGiYktaobQRYNcyNzsqFXjb7v562H4Z3X27mj";
inline const std::string kValidator1 = "5EfSMa2CK9BoyFLdStQodZEMrphYvkQ4Tenu1h5uE5jRhmcq";
inline const std::string kValidator2 = "5EZrKVGK6rPNwDxdevDpoBh4S2MQaRpgkJHoC437RL16aYYz";
inline const std::string kValidator3 = "5DtB23gMw1yPAuVFB81BFbeNCq51vqt1Eonnzw7bAkoXKDau";

// Accounts as an earlier run left them: in the list, with or without a phrase
// of their own. The first is active.
inline void seedAccounts(platform::MemorySecureStore& store, wallet::AccountManager& accounts,
                         const std::vector<std::pair<wallet::WalletAccount, std::optional<std::string>>>& entries) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [account, phrase] : entries) {
        list.push_back(account.toJson());
        if (phrase) store.seed(wallet::StorageKeys::accountMnemonicKey(account.id), *phrase);
    }
    store.seed(wallet::StorageKeys::kAccountsList, list.dump());
    store.seed(wallet::StorageKeys::kActiveAccountId, entries.front().first.id);
    runTask(accounts.loadAccounts());
}

// The older encrypted phrase as earlier versions stored it.
inline void seedLegacyPhrase(platform::MemorySecureStore& store, const std::string& pin, const std::string& phrase) {
    const Bytes salt(16, 0x5a);
    const Bytes nonce(12, 0x33);
    const auto key = wallet::PinCrypto::deriveKeyFromPin(pin, salt);
    const Bytes sealed = crypto::aesGcmEncrypt(
        key.view(), nonce, ByteView(reinterpret_cast<const std::uint8_t*>(phrase.data()), phrase.size()));
    store.seed("pin_salt", crypto::base64Encode(salt));
    store.seed("mnemonic_blob", crypto::base64Encode(sealed));
    store.seed("mnemonic_nonce", crypto::base64Encode(nonce));
}

// Every Qt message while it lives, the debug log's lines included (switched
// on meanwhile). Messages of other threads (the QML engine's loaders) are
// taken under a lock: read them with countStartingWith while those run.
class LogCapture {
public:
    LogCapture() : debugWasOn_(platform::debugLogCategory().isDebugEnabled()) {
        instance() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
        platform::debugLogCategory().setEnabled(QtDebugMsg, true);
    }
    ~LogCapture() {
        platform::debugLogCategory().setEnabled(QtDebugMsg, debugWasOn_);
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;

    bool contains(const QString& line) const { return lines.contains(line); }
    int countStartingWith(const QString& start) const {
        QMutexLocker lock(&mutex_);
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); }));
    }
    // A line holding the text anywhere.
    bool mentions(const QString& text) const {
        for (const QString& line : lines) {
            if (line.contains(text)) return true;
        }
        return false;
    }

private:
    static LogCapture*& instance() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        LogCapture* capture = instance();
        if (!capture) return;
        QMutexLocker lock(&capture->mutex_);
        capture->lines.append(message);
    }
    mutable QMutex mutex_;
    bool debugWasOn_;
    QtMessageHandler previous_ = nullptr;
};

// The result a pushed screen closes with, once it has.
struct ScreenResult {
    bool done = false;
    QVariant value;
};

inline QCoro::Task<> captureResult(QCoro::Task<QVariant> task, std::shared_ptr<ScreenResult> out) {
    out->value = co_await std::move(task);
    out->done = true;
}

}  // namespace nuv::test
