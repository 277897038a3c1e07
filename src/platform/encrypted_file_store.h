#pragma once

#include "platform/crypto/secure_buffer.h"
#include "platform/secure_store.h"

#include <QString>

#include <optional>
#include <string>

namespace nuv::platform {

// Where the store's 256-bit file key lives (the operating system's secret
// store in the program; memory in tests).
class StoreKeyProvider {
public:
    virtual ~StoreKeyProvider() = default;
    // The key, or nothing when none has been stored yet.
    virtual QCoro::Task<std::optional<crypto::SecretBytes>> readKey() = 0;
    virtual QCoro::Task<> writeKey(crypto::SecretBytes key) = 0;
};

// The secure store as one AES-256-GCM encrypted file whose key is kept by a
// StoreKeyProvider.
//
// - Every write replaces the file atomically: the new content goes to a
//   temporary file beside it ("<file>.tmp-<random>"), is flushed to the disk
//   and renamed over the file, so a failed, interrupted or killed write leaves
//   the previous content. Temporaries left by a killed write are removed by
//   open(), which the program runs once while it holds its profile lock.
// - A write never replaces a file that changed since this store last read or
//   wrote it (another process on the same profile): it fails with
//   SecureStoreWriteError::changedOutside and the file stays as it is.
// - A full disk fails the write with SecureStoreWriteError::diskFull.
// - The file is readable by its owner only (0600), its folder too (0700).
// - A file that cannot be decrypted or read is reported, never replaced; a
//   missing key for an existing file is reported, never re-made.
// - Between operations the values are kept only as the encrypted file bytes:
//   each read decrypts them into a wiped buffer, so no recovery phrase stays
//   in memory as plain text for the whole run.
class EncryptedFileSecureStore : public SecureStore {
public:
    EncryptedFileSecureStore(QString filePath, StoreKeyProvider& keys);
    ~EncryptedFileSecureStore() override;

    // Reads the file (or, on first use, makes and stores a key). Must complete
    // before any read or write.
    QCoro::Task<> open();
    bool isOpen() const { return opened_; }

    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<> writeAll(std::vector<StoreEntry> entries) override;

    // The per-user location of the store file.
    static QString defaultFilePath();
    // How many temporaries of killed writes open() removed.
    int removedTemporaries() const { return removedTemporaries_; }

private:
    void requireOpen() const;
    void removeStaleTemporaries();
    void requireUnchanged() const;
    void persist(const QByteArray& sealed);

    QString path_;
    StoreKeyProvider& keys_;
    crypto::SecretBytes key_;
    QByteArray sealed_;  // the file's bytes as last read or written
    bool fileExists_ = false;
    bool opened_ = false;
    int removedTemporaries_ = 0;
};

// A key provider in memory, for tests.
class MemoryKeyProvider : public StoreKeyProvider {
public:
    QCoro::Task<std::optional<crypto::SecretBytes>> readKey() override;
    QCoro::Task<> writeKey(crypto::SecretBytes key) override;
    std::optional<crypto::SecretBytes> key;
};

}  // namespace nuv::platform
