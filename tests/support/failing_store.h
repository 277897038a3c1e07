#pragma once
// An in-memory secure store whose writes can be made to fail, to show that a
// failed write leaves stored data as it was.

#include "base/errors.h"
#include "platform/secure_store.h"

namespace nuv::test {

class FailingStore : public platform::MemorySecureStore {
public:
    int failWrites = 0;     // the next this many writes fail
    bool diskFull = false;  // every write fails as on a full disk
    int writeCount = 0;

    QCoro::Task<> writeAll(std::vector<platform::StoreEntry> entries) override {
        ++writeCount;
        if (diskFull) throw platform::SecureStoreWriteError::diskFull();
        if (failWrites > 0) {
            --failWrites;
            throw StateError("Secure store write failed.");
        }
        co_await platform::MemorySecureStore::writeAll(std::move(entries));
    }
};

}  // namespace nuv::test
