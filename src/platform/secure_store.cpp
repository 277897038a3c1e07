#include "platform/secure_store.h"

namespace nuv::platform {

QCoro::Task<std::optional<std::string>> MemorySecureStore::read(std::string key) {
    auto it = values_.find(key);
    if (it == values_.end()) co_return std::nullopt;
    co_return it->second;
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
