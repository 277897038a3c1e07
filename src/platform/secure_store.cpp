/*
 * Builds the write errors that have a fixed text, and implements the in-memory store over a plain
 * map. The base class's write() and remove() end in writeAll() too, so it is the one path for
 * changes made through the store's interface.
 */
#include "platform/secure_store.h"

namespace nuv::platform {

SecureStoreWriteError SecureStoreWriteError::diskFull() {
    return SecureStoreWriteError(Cause::diskFull,
                                 "Could not save the wallet's secure store: the disk is full. Free some space and "
                                 "try again; nothing was changed.");
}

SecureStoreWriteError SecureStoreWriteError::changedOutside() {
    return SecureStoreWriteError(Cause::changedOutside,
                                 "Could not save the wallet's secure store: its file was changed by another program "
                                 "since the wallet read it, so it was not overwritten. Close every other Nuv Wallet "
                                 "window and start the wallet again.");
}

QCoro::Task<std::optional<std::string>> MemorySecureStore::read(std::string key) {
    auto it = values_.find(key);
    if (it == values_.end()) co_return std::nullopt;
    // QCoro 0.8 moves from an lvalue of another type than the task's result
    // type, so return a copy explicitly.
    co_return std::optional<std::string>(it->second);
}

QCoro::Task<> MemorySecureStore::writeAll(std::vector<StoreEntry> entries) {
    // Entries apply in order, so the last one wins when a key appears twice. Erasing an absent key
    // does nothing, and no co_await inside the loop lets other code run between two entries.
    for (auto& [key, value] : entries) {
        if (value) {
            values_[key] = std::move(*value);
        } else {
            values_.erase(key);
        }
    }
    co_return;
}

}  // namespace nuv::platform
