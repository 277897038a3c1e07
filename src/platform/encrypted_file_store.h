#pragma once

#include "platform/crypto/secure_buffer.h"
#include "platform/secure_store.h"
#include "platform/store_text.h"

#include <QByteArray>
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
// - open() reads and decrypts the file once; the values then stay in memory
//   (in buffers wiped when the store goes, as is the encoded form of those
//   that writes reuse), since one process per profile is guaranteed by the
//   profile lock: a read touches no file.
// - A write that leaves every value as it is writes nothing. Any other write
//   encrypts the whole content once (a changed value's text is encoded again
//   only around what changed) and replaces the file atomically: it goes
//   to a temporary file beside it ("<file>.tmp-<random>"), is flushed to the
//   disk, renamed over the file, and the rename is flushed with the folder, so
//   a failed, interrupted or killed write leaves the previous content. Memory
//   takes the new values only once the file holds them: after a failed write
//   both still hold the old ones. Temporaries left by a killed write are
//   removed by open(), which the program runs once while it holds its
//   profile lock.
// - A write never replaces a file that another writer replaced since this
//   store last read or wrote it (another process on the same profile, an
//   older copy put back): it fails with SecureStoreWriteError::changedOutside
//   and the file stays as it is. Every write draws a fresh nonce, so the
//   file's size, nonce and tag tell, without reading the rest.
// - A full disk fails the write with SecureStoreWriteError::diskFull.
// - The file is readable by its owner only (0600), its folder too (0700).
// - A file that cannot be decrypted or read is reported, never replaced; a
//   missing key for an existing file is reported, never re-made.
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
    // The file as this store last read or wrote it: its size, its header
    // (magic and nonce) and its tag.
    struct FileStamp {
        qint64 size = 0;
        QByteArray head, tag;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(ByteView file);

    void requireOpen() const;
    void removeStaleTemporaries();
    void requireUnchanged() const;
    void persist(ByteView sealed);

    QString path_;
    StoreKeyProvider& keys_;
    crypto::SecretBytes key_;
    detail::StoreValues values_;
    // The encoded members of the file's text ("key":"value" in JSON) of
    // the values as they are, once a write made them, with their marks: a
    // later write copies an unchanged value's member and re-encodes only
    // what changed in a changed one.
    detail::StoreValues members_;
    std::map<std::string, detail::MemberMarks, std::less<>> marks_;
    std::optional<FileStamp> stamp_;  // none while there is no file
    // Where each write builds the file's bytes, kept for the next one (a
    // fresh buffer of the store's size costs more than its encryption).
    crypto::SecretBytes fileBuffer_;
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
