#include "platform/encrypted_file_store.h"

#include "base/errors.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/random.h"
#include "platform/store_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace nuv::platform {

namespace {

// File layout: magic and format version (8 bytes, also the associated data of
// the encryption), the 12-byte nonce, then ciphertext and tag.
constexpr std::uint8_t kMagic[8] = {'N', 'U', 'V', 'S', 'T', 'O', 'R', 1};
constexpr std::size_t kHeaderSize = sizeof kMagic + crypto::kAesGcmNonceSize;
// Temporaries are "<file>.tmp-" and 16 hex digits.
const QString kTemporaryMarker = QStringLiteral(".tmp-");
constexpr int kTemporaryRandomBytes = 8;

const char* kDamaged = "The wallet's secure store file is damaged or was changed outside the wallet.";

SecureStoreWriteError writeFailure(int error, const QString& detail) {
#ifdef EDQUOT
    if (error == EDQUOT) return SecureStoreWriteError::diskFull();
#endif
    if (error == ENOSPC) return SecureStoreWriteError::diskFull();
    return SecureStoreWriteError(SecureStoreWriteError::Cause::other,
                                 "Could not save the wallet's secure store: " + detail.toStdString());
}

// Only the owner may read or enter (no effect where the file system has no
// POSIX modes).
void restrictToOwner(const QString& path, bool folder) {
#ifndef Q_OS_WIN
    QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder) owner |= QFileDevice::ExeOwner;
    // (The "User" flags say what this process may do, not the file's mode.)
    const auto mode = QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                   QFileDevice::ExeUser);
    if (mode != owner) QFile::setPermissions(path, owner);
#else
    Q_UNUSED(path);
    Q_UNUSED(folder);
#endif
}

bool syncToDisk(QFile& file) {
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Makes the rename itself durable (best effort).
void syncFolder(const QString& folder) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

detail::StoreValues unseal(const crypto::SecretBytes& key, const QByteArray& raw) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.constData());
    const std::size_t size = std::size_t(raw.size());
    if (size < kHeaderSize + crypto::kAesGcmTagSize || !std::equal(std::begin(kMagic), std::end(kMagic), bytes)) {
        throw FormatError(kDamaged);
    }
    crypto::SecretBytes plain;
    try {
        plain = crypto::aesGcmDecrypt(key.view(), ByteView(bytes + sizeof kMagic, crypto::kAesGcmNonceSize),
                                      ByteView(bytes + kHeaderSize, size - kHeaderSize),
                                      ByteView(kMagic, sizeof kMagic));
    } catch (const std::exception&) {
        throw FormatError(kDamaged);
    }
    auto values = detail::decodeStoreText(
        std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    if (!values) throw FormatError(kDamaged);
    return std::move(*values);
}

QByteArray seal(const crypto::SecretBytes& key, const detail::StoreValues& values) {
    const crypto::SecretBytes plain = detail::encodeStoreText(values);
    const Bytes nonce = crypto::randomBytes(crypto::kAesGcmNonceSize);
    const Bytes sealed = crypto::aesGcmEncrypt(key.view(), nonce, plain.view(), ByteView(kMagic, sizeof kMagic));
    QByteArray out;
    out.reserve(qsizetype(kHeaderSize + sealed.size()));
    out.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    out.append(reinterpret_cast<const char*>(nonce.data()), qsizetype(nonce.size()));
    out.append(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
    return out;
}

}  // namespace

EncryptedFileSecureStore::EncryptedFileSecureStore(QString filePath, StoreKeyProvider& keys)
    : path_(std::move(filePath)), keys_(keys) {}

EncryptedFileSecureStore::~EncryptedFileSecureStore() = default;

QString EncryptedFileSecureStore::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("secure_store.bin");
}

void EncryptedFileSecureStore::removeStaleTemporaries() {
    const QFileInfo info(path_);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + kTemporaryMarker;
    const auto names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 2 * kTemporaryRandomBytes) continue;
        bool hex = true;
        for (QChar c : QStringView(name).mid(prefix.size())) {
            hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
        }
        if (hex && QFile::remove(folder.filePath(name))) ++removedTemporaries_;
    }
}

QCoro::Task<> EncryptedFileSecureStore::open() {
    if (opened_) co_return;
    const QString folder = QFileInfo(path_).absolutePath();
    if (QFileInfo(folder).isDir()) {
        restrictToOwner(folder, true);
        removeStaleTemporaries();
    }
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
        sealed_.clear();
        fileExists_ = false;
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
    QByteArray raw = file.readAll();
    file.close();
    unseal(*key, raw);  // the whole file must be readable before anything uses it
    restrictToOwner(path_, false);
    key_ = std::move(*key);
    sealed_ = std::move(raw);
    fileExists_ = true;
    opened_ = true;
}

void EncryptedFileSecureStore::requireOpen() const {
    if (!opened_) throw StateError("The secure store is not open.");
}

QCoro::Task<std::optional<std::string>> EncryptedFileSecureStore::read(std::string key) {
    requireOpen();
    if (!fileExists_) co_return std::nullopt;
    const detail::StoreValues values = unseal(key_, sealed_);
    const auto it = values.map().find(key);
    if (it == values.map().end()) co_return std::nullopt;
    co_return std::optional<std::string>(it->second);
}

QCoro::Task<> EncryptedFileSecureStore::writeAll(std::vector<StoreEntry> entries) {
    requireOpen();
    detail::StoreValues next = fileExists_ ? unseal(key_, sealed_) : detail::StoreValues();
    for (auto& [k, v] : entries) next.set(k, v);
    QByteArray sealed = seal(key_, next);
    persist(sealed);
    sealed_ = std::move(sealed);
    fileExists_ = true;
    co_return;
}

void EncryptedFileSecureStore::requireUnchanged() const {
    QFile current(path_);
    if (!current.exists()) {
        if (fileExists_) throw SecureStoreWriteError::changedOutside();
        return;
    }
    if (!fileExists_) throw SecureStoreWriteError::changedOutside();
    if (!current.open(QIODevice::ReadOnly)) {
        throw writeFailure(0, "its file cannot be read: " + current.errorString());
    }
    if (current.readAll() != sealed_) throw SecureStoreWriteError::changedOutside();
}

void EncryptedFileSecureStore::persist(const QByteArray& sealed) {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            throw writeFailure(errno, "its folder " + folder + " cannot be made");
        }
        restrictToOwner(folder, true);
    }
    requireUnchanged();

    const Bytes random = crypto::randomBytes(kTemporaryRandomBytes);
    const QString temporary =
        path_ + kTemporaryMarker +
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random.data()), qsizetype(random.size())).toHex());
    QFile out(temporary);
    // Created for the owner only, so the content is never readable by others.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw writeFailure(errno, out.errorString());
    }
    auto fail = [&](int error, const QString& detail) {
        out.close();
        QFile::remove(temporary);
        return writeFailure(error, detail);
    };
    errno = 0;
    if (out.write(sealed) != sealed.size()) throw fail(errno, out.errorString());
    if (!syncToDisk(out)) throw fail(errno, QString::fromLocal8Bit(std::strerror(errno)));
    out.close();
    try {
        requireUnchanged();  // once more, right before the file is replaced
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    std::error_code renamed;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(path_).toStdString(),
                            renamed);
    if (renamed) {
        QFile::remove(temporary);
        throw writeFailure(renamed.value(), QString::fromStdString(renamed.message()));
    }
    syncFolder(folder);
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
