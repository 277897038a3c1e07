#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::platform {

// One entry of a write: a key and its new value; no value deletes the key.
using StoreEntry = std::pair<std::string, std::optional<std::string>>;

// The program's one secure key-value store of text values. Every operation is
// asynchronous on the UI thread; failures are exceptions (nuv::StateError for a
// store that cannot be used, nuv::FormatError for stored data that cannot be
// read). Nothing read from it is ever silently replaced.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The stored value, or nothing when the key is absent.
    virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;

    // Writes several keys as one atomic change: either every entry is stored
    // or none is. An entry without a value deletes its key.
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
