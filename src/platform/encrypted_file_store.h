#pragma once

#include "platform/crypto/secure_buffer.h"
#include "platform/secure_store.h"

#include <QString>

#include <map>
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
// StoreKeyProvider. Every write replaces the file atomically (temporary file,
// flush, rename), so a failed or interrupted write leaves the previous
// content. A file that cannot be decrypted or read is reported, never
// replaced; a missing key for an existing file is reported, never re-made.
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

private:
    void requireOpen() const;
    void persist(const std::map<std::string, std::string>& values);

    QString path_;
    StoreKeyProvider& keys_;
    crypto::SecretBytes key_;
    std::map<std::string, std::string> values_;
    bool opened_ = false;
};

// A key provider in memory, for tests.
class MemoryKeyProvider : public StoreKeyProvider {
public:
    QCoro::Task<std::optional<crypto::SecretBytes>> readKey() override;
    QCoro::Task<> writeKey(crypto::SecretBytes key) override;
    std::optional<crypto::SecretBytes> key;
};

}  // namespace nuv::platform
