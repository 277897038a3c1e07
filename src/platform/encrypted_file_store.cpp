#include "platform/encrypted_file_store.h"

#include "base/errors.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/random.h"
#include "platform/store_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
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

// A write's entries by key (a key given twice keeps its last value): the
// new value, or none to erase.
using Changes = std::map<std::string_view, std::optional<std::string>*>;

bool changesAnything(const detail::StoreValues& values, const Changes& changes) {
    for (const auto& [key, value] : changes) {
        const auto it = values.map().find(std::string(key));
        const bool stored = it != values.map().end();
        if (value->has_value() != stored || (stored && it->second != **value)) return true;
    }
    return false;
}

// One member of the file's text as a write leaves it: its key and value,
// its encoded form when the store keeps it and the value is unchanged, and
// for a changed value the kept member of the value before it.
struct Member {
    std::string_view key, value;
    const std::string* encoded = nullptr;
    std::string_view previousValue;
    const std::string* previous = nullptr;
    const detail::MemberMarks* previousMarks = nullptr;
};

// What the store keeps of its members: the encoded members and their marks,
// looked up by the values' own keys (nothing allocated per member).
struct KeptMembers {
    const detail::StoreValues& members;
    const std::map<std::string, detail::MemberMarks, std::less<>>& marks;

    const std::string* member(const std::string& key) const {
        const auto it = members.map().find(key);
        return it == members.map().end() ? nullptr : &it->second;
    }
    const detail::MemberMarks* marksOf(const std::string& key) const {
        const auto it = marks.find(key);
        return it == marks.end() ? nullptr : &it->second;
    }
};

// The members as the changes leave the values, in key order; unchanged
// values take their kept encoded form, changed ones the kept member of
// their previous value.
std::vector<Member> membersAfter(const detail::StoreValues& values, const KeptMembers& kept, const Changes& changes) {
    std::vector<Member> out;
    out.reserve(values.map().size() + changes.size());
    const auto unchanged = [&](const auto& entry) {
        out.push_back({entry.first, entry.second, kept.member(entry.first), {}, nullptr, nullptr});
    };
    auto v = values.map().begin();
    const auto vEnd = values.map().end();
    for (const auto& [key, value] : changes) {
        for (; v != vEnd && std::string_view(v->first) < key; ++v) unchanged(*v);
        Member changed{key, value->has_value() ? std::string_view(**value) : std::string_view(), nullptr, {}, nullptr,
                       nullptr};
        if (v != vEnd && std::string_view(v->first) == key) {  // replaced or erased
            changed.previousValue = v->second;
            changed.previous = kept.member(v->first);
            changed.previousMarks = kept.marksOf(v->first);
            ++v;
        }
        if (*value) out.push_back(changed);
    }
    for (; v != vEnd; ++v) unchanged(*v);
    return out;
}

// The file's bytes for those members, at the start of `buffer` (made larger
// when it is too small): the text is written in its place and encrypted
// there, so once this returns the buffer holds nothing secret. A member is
// copied when its encoded form is kept, re-encoded where its value changed
// when the previous one is kept, and encoded whole otherwise; `encodedOne`
// is called with each member made here and its marks, before the encryption.
template <class EncodedOne>
ByteView seal(const crypto::SecretBytes& key, const std::vector<Member>& members, crypto::SecretBytes& buffer,
              EncodedOne&& encodedOne) {
    // The buffer is sized by a bound of each member made here; the text's
    // own size is where the writing ends.
    std::vector<std::optional<detail::MemberEdit>> edits(members.size());
    std::size_t bound = 2 + (members.empty() ? 0 : members.size() - 1);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        if (m.encoded) {
            bound += m.encoded->size();
            continue;
        }
        if (m.previous && m.previousMarks) {
            edits[i] = detail::MemberEdit::plan(m.previousValue, *m.previous, *m.previousMarks, m.value);
        }
        bound += edits[i] ? edits[i]->bound() : detail::storeMemberSizeBound(m.key, m.value);
    }
    const std::size_t fileBound = kHeaderSize + bound + crypto::kAesGcmTagSize;
    // A quarter more, so that a value growing a little does not allocate again.
    if (buffer.size() < fileBound) buffer = crypto::SecretBytes(fileBound + fileBound / 4);
    std::uint8_t* file = buffer.data();
    std::copy(std::begin(kMagic), std::end(kMagic), file);
    const std::span nonce(file + sizeof kMagic, crypto::kAesGcmNonceSize);
    crypto::fillRandom(nonce);
    std::uint8_t* const start = file + kHeaderSize;
    std::uint8_t* p = start;
    try {
        *p++ = '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) *p++ = ',';
            const Member& m = members[i];
            if (m.encoded) {
                std::memcpy(p, m.encoded->data(), m.encoded->size());
                p += m.encoded->size();
                continue;
            }
            detail::MemberMarks marks;
            std::uint8_t* const end =
                edits[i] ? edits[i]->write(p, marks) : detail::writeStoreMember(p, m.key, m.value, marks);
            encodedOne(m, std::string_view(reinterpret_cast<const char*>(p), std::size_t(end - p)), std::move(marks));
            p = end;
        }
        *p++ = '}';
        const std::span text(start, std::size_t(p - start));
        const auto tag = crypto::aesGcmEncryptInPlace(key.view(), ByteView(nonce.data(), nonce.size()), text,
                                                      ByteView(kMagic, sizeof kMagic));
        std::copy(tag.begin(), tag.end(), p);
    } catch (...) {
        crypto::wipe(start, std::size_t(p - start));
        throw;
    }
    return ByteView(file, std::size_t(p - file) + crypto::kAesGcmTagSize);
}

}  // namespace

EncryptedFileSecureStore::EncryptedFileSecureStore(QString filePath, StoreKeyProvider& keys)
    : path_(std::move(filePath)), keys_(keys) {}

EncryptedFileSecureStore::~EncryptedFileSecureStore() = default;

EncryptedFileSecureStore::FileStamp EncryptedFileSecureStore::stampOf(ByteView file) {
    const auto bytes = [](ByteView part) {
        return QByteArray(reinterpret_cast<const char*>(part.data()), qsizetype(part.size()));
    };
    return FileStamp{qint64(file.size()), bytes(file.first(kHeaderSize)), bytes(file.last(crypto::kAesGcmTagSize))};
}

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
        values_ = detail::StoreValues();
        members_ = detail::StoreValues();
        marks_.clear();
        stamp_.reset();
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
    file.close();
    values_ = unseal(*key, raw);  // the whole file must be readable before anything uses it
    members_ = detail::StoreValues();
    marks_.clear();
    restrictToOwner(path_, false);
    key_ = std::move(*key);
    stamp_ = stampOf(ByteView(reinterpret_cast<const std::uint8_t*>(raw.constData()), std::size_t(raw.size())));
    opened_ = true;
}

void EncryptedFileSecureStore::requireOpen() const {
    if (!opened_) throw StateError("The secure store is not open.");
}

QCoro::Task<std::optional<std::string>> EncryptedFileSecureStore::read(std::string key) {
    requireOpen();
    const auto it = values_.map().find(key);
    if (it == values_.map().end()) co_return std::nullopt;
    co_return std::optional<std::string>(it->second);
}

QCoro::Task<> EncryptedFileSecureStore::writeAll(std::vector<StoreEntry> entries) {
    requireOpen();
    // What memory does not take over is wiped here, however the write ends.
    const auto wipeGiven = qScopeGuard([&entries] {
        for (auto& entry : entries) {
            if (entry.second) crypto::wipe(*entry.second);
        }
    });
    Changes changes;
    for (auto& [k, v] : entries) changes[k] = &v;
    if (!changesAnything(values_, changes)) co_return;
    // Each member made is kept with its marks: an unchanged value's at once
    // (it stays right whether or not the file takes the write), a changed
    // one's once the file holds it. So a value that stays (a large
    // checkpoint) is encoded once, and one that changes with every write
    // (the journal) is re-encoded only where it changed.
    detail::StoreValues made;
    std::map<std::string, detail::MemberMarks, std::less<>> madeMarks;
    const auto keep = [&](const Member& m, std::string_view encoded, detail::MemberMarks marks) {
        const bool changed = changes.find(m.key) != changes.end();
        std::optional<std::string> copy{std::in_place, encoded};
        (changed ? made : members_).set(std::string(m.key), copy);
        (changed ? madeMarks : marks_)[std::string(m.key)] = std::move(marks);
    };
    persist(seal(key_, membersAfter(values_, KeptMembers{members_, marks_}, changes), fileBuffer_, keep));
    // Stored: memory takes what the file now holds.
    for (auto& [k, v] : changes) {
        const std::string key(k);
        std::optional<std::string> member;
        if (const auto it = made.map().find(key); it != made.map().end()) member = std::move(it->second);
        members_.set(key, member);
        if (const auto it = madeMarks.find(key); it != madeMarks.end()) {
            marks_[key] = std::move(it->second);
        } else {
            marks_.erase(key);
        }
        values_.set(key, *v);
    }
    co_return;
}

void EncryptedFileSecureStore::requireUnchanged() const {
    // Unbuffered: only the header and the tag are read.
    QFile current(path_);
    if (!current.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!current.exists()) {
            if (stamp_) throw SecureStoreWriteError::changedOutside();
            return;
        }
        throw writeFailure(0, "its file cannot be read: " + current.errorString());
    }
    if (!stamp_) throw SecureStoreWriteError::changedOutside();
    const qint64 size = current.size();
    if (size != stamp_->size) throw SecureStoreWriteError::changedOutside();
    FileStamp now{size, current.read(qint64(kHeaderSize)), {}};
    if (!current.seek(size - qint64(crypto::kAesGcmTagSize))) {
        throw writeFailure(0, "its file cannot be read: " + current.errorString());
    }
    now.tag = current.read(qint64(crypto::kAesGcmTagSize));
    if (now != *stamp_) throw SecureStoreWriteError::changedOutside();
}

void EncryptedFileSecureStore::persist(ByteView sealed) {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!stamp_ && !QFileInfo(folder).isDir()) {  // (a file there has its folder)
        if (!QDir().mkpath(folder)) {
            throw writeFailure(errno, "its folder " + folder + " cannot be made");
        }
        restrictToOwner(folder, true);
    }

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
    if (out.write(reinterpret_cast<const char*>(sealed.data()), qint64(sealed.size())) != qint64(sealed.size())) {
        throw fail(errno, out.errorString());
    }
    if (!syncToDisk(out)) throw fail(errno, QString::fromLocal8Bit(std::strerror(errno)));
    out.close();
    try {
        requireUnchanged();  // right before the file is replaced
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
    stamp_ = stampOf(sealed);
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
