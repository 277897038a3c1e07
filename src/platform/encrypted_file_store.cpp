#include "platform/encrypted_file_store.h"

#include "base/errors.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace nuv::platform {

namespace {

// File layout: magic and format version (8 bytes, also the associated data of
// the encryption), the 12-byte nonce, then ciphertext and tag.
constexpr std::uint8_t kMagic[8] = {'N', 'U', 'V', 'S', 'T', 'O', 'R', 1};
constexpr std::size_t kHeaderSize = sizeof kMagic + crypto::kAesGcmNonceSize;

const char* kDamaged = "The wallet's secure store file is damaged or was changed outside the wallet.";

}  // namespace

EncryptedFileSecureStore::EncryptedFileSecureStore(QString filePath, StoreKeyProvider& keys)
    : path_(std::move(filePath)), keys_(keys) {}

EncryptedFileSecureStore::~EncryptedFileSecureStore() {
    for (auto& [k, v] : values_) crypto::wipe(v);
}

QString EncryptedFileSecureStore::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("secure_store.bin");
}

QCoro::Task<> EncryptedFileSecureStore::open() {
    if (opened_) co_return;
    QFile file(path_);
    const bool exists = file.exists();
    std::optional<crypto::SecretBytes> key = co_await keys_.readKey();

    if (!exists) {
        if (!key) {
            crypto::SecretBytes fresh(crypto::kAesGcmKeySize);
            crypto::fillRandom(fresh.span());
            co_await keys_.writeKey(fresh.clone());
            key = std::move(fresh);
        }
        key_ = std::move(*key);
        values_.clear();
        opened_ = true;
        co_return;
    }

    if (!key) {
        throw StateError(
            "The wallet's secure store key is missing from the system keychain, so its stored data cannot be "
            "read. Unlock or restore the keychain and start the wallet again.");
    }
    if (key->size() != crypto::kAesGcmKeySize) throw FormatError(kDamaged);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StateError("The wallet's secure store file cannot be read: " + file.errorString().toStdString());
    }
    const QByteArray raw = file.readAll();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.constData());
    const std::size_t size = std::size_t(raw.size());
    if (size < kHeaderSize + crypto::kAesGcmTagSize || !std::equal(std::begin(kMagic), std::end(kMagic), bytes)) {
        throw FormatError(kDamaged);
    }
    crypto::SecretBytes plain;
    try {
        plain = crypto::aesGcmDecrypt(key->view(), ByteView(bytes + sizeof kMagic, crypto::kAesGcmNonceSize),
                                      ByteView(bytes + kHeaderSize, size - kHeaderSize),
                                      ByteView(kMagic, sizeof kMagic));
    } catch (const std::exception&) {
        throw FormatError(kDamaged);
    }
    const std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) throw FormatError(kDamaged);
    std::map<std::string, std::string> values;
    for (auto& [k, v] : parsed.items()) {
        if (!v.is_string()) throw FormatError(kDamaged);
        values.emplace(k, v.get<std::string>());
        crypto::wipe(v.get_ref<std::string&>());
    }
    key_ = std::move(*key);
    values_ = std::move(values);
    opened_ = true;
}

void EncryptedFileSecureStore::requireOpen() const {
    if (!opened_) throw StateError("The secure store is not open.");
}

QCoro::Task<std::optional<std::string>> EncryptedFileSecureStore::read(std::string key) {
    requireOpen();
    const auto it = values_.find(key);
    if (it == values_.end()) co_return std::nullopt;
    co_return std::optional<std::string>(it->second);
}

QCoro::Task<> EncryptedFileSecureStore::writeAll(std::vector<StoreEntry> entries) {
    requireOpen();
    std::map<std::string, std::string> next = values_;
    for (auto& [k, v] : entries) {
        if (v) {
            next[k] = std::move(*v);
        } else {
            next.erase(k);
        }
    }
    try {
        persist(next);
    } catch (...) {
        for (auto& [k, v] : next) crypto::wipe(v);
        throw;
    }
    for (auto& [k, v] : values_) crypto::wipe(v);
    values_ = std::move(next);
    co_return;
}

void EncryptedFileSecureStore::persist(const std::map<std::string, std::string>& values) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [k, v] : values) object[k] = v;
    std::string plain = object.dump();
    object.clear();

    Bytes nonce = crypto::randomBytes(crypto::kAesGcmNonceSize);
    Bytes sealed = crypto::aesGcmEncrypt(key_.view(), nonce, asBytes(plain), ByteView(kMagic, sizeof kMagic));
    crypto::wipe(plain);

    QByteArray out;
    out.reserve(qsizetype(kHeaderSize + sealed.size()));
    out.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    out.append(reinterpret_cast<const char*>(nonce.data()), qsizetype(nonce.size()));
    out.append(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));

    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        throw StateError("Could not save the wallet's secure store: " + file.errorString().toStdString());
    }
    if (file.write(out) != out.size() || !file.flush()) {
        file.cancelWriting();
        throw StateError("Could not save the wallet's secure store: " + file.errorString().toStdString());
    }
#ifdef Q_OS_WIN
    _commit(file.handle());
#else
    ::fsync(file.handle());
#endif
    if (!file.commit()) {
        throw StateError("Could not save the wallet's secure store: " + file.errorString().toStdString());
    }
}

QCoro::Task<std::optional<crypto::SecretBytes>> MemoryKeyProvider::readKey() {
    if (!key) co_return std::nullopt;
    co_return std::optional<crypto::SecretBytes>(key->clone());
}

QCoro::Task<> MemoryKeyProvider::writeKey(crypto::SecretBytes k) {
    key = std::move(k);
    co_return;
}

}  // namespace nuv::platform
