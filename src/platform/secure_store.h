#pragma once

#include "base/errors.h"

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::platform {

// One entry of a write: a key and its new value; no value deletes the key.
using StoreEntry = std::pair<std::string, std::optional<std::string>>;

// A write that was not stored. Whatever was stored before stays exactly as it
// was, in the store and in its file, so the caller may keep going on the old
// values or try again.
class SecureStoreWriteError : public StateError {
public:
    enum class Cause {
        diskFull,        // no space (or quota) left for the new content
        changedOutside,  // the stored data changed since this store read it
        other,           // any other failure of the file system
    };
    SecureStoreWriteError(Cause cause, const std::string& message) : StateError(message), cause_(cause) {}
    Cause cause() const { return cause_; }

    // The failures with a fixed text, as every store raises them.
    static SecureStoreWriteError diskFull();
    static SecureStoreWriteError changedOutside();

private:
    Cause cause_;
};

// The program's one secure key-value store of text values. Every operation is
// asynchronous on the UI thread; failures are exceptions (nuv::StateError for a
// store that cannot be used, nuv::FormatError for stored data that cannot be
// read, SecureStoreWriteError for a write that was not stored). Nothing read
// from it is ever silently replaced, and a store never writes over data that
// changed since it read it (another process on the same profile): such a
// write fails as changedOutside.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The stored value, or nothing when the key is absent.
    virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;

    // Writes several keys as one atomic change: either every entry is stored
    // or none is, also when the process is killed in the middle. An entry
    // without a value deletes its key. A failure leaves every key as it was.
    virtual QCoro::Task<> writeAll(std::vector<StoreEntry> entries) = 0;

    // One key; no value deletes it.
    QCoro::Task<> write(std::string key, std::optional<std::string> value) {
        std::vector<StoreEntry> entries;
        entries.emplace_back(std::move(key), std::move(value));
        co_await writeAll(std::move(entries));
    }

    QCoro::Task<> remove(std::string key) { co_await write(std::move(key), std::nullopt); }
};

// A store held in memory only: for tests and for runs without a keychain.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<> writeAll(std::vector<StoreEntry> entries) override;

    // Direct access for tests: the values as stored.
    const std::map<std::string, std::string>& values() const { return values_; }
    void seed(const std::string& key, const std::string& value) { values_[key] = value; }

protected:
    std::map<std::string, std::string> values_;
};

}  // namespace nuv::platform
