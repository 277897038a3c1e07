#include "platform/secure_store.h"

namespace nuv::platform {

QCoro::Task<std::optional<std::string>> MemorySecureStore::read(std::string key) {
    auto it = values_.find(key);
    if (it == values_.end()) co_return std::nullopt;
    // QCoro 0.8 moves from an lvalue of another type than the task's result
    // type, so return a copy explicitly.
    co_return std::optional<std::string>(it->second);
}

QCoro::Task<> MemorySecureStore::writeAll(std::vector<StoreEntry> entries) {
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
