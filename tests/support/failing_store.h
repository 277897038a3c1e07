#pragma once
// An in-memory secure store whose writes can be made to fail, to show that a
// failed write leaves stored data as it was, or to wait.

#include "base/errors.h"
#include "platform/async_event.h"
#include "platform/secure_store.h"

#include <memory>

namespace nuv::test {

class FailingStore : public platform::MemorySecureStore {
public:
    int failWrites = 0;     // the next this many writes fail
    bool diskFull = false;  // every write fails as on a full disk
    int writeCount = 0;
    // While set and not fired, every write waits for it (a write in flight).
    std::shared_ptr<platform::AsyncEvent> writeGate;

    QCoro::Task<> writeAll(std::vector<platform::StoreEntry> entries) override {
        ++writeCount;
        if (writeGate && !writeGate->fired()) {
            const std::shared_ptr<platform::AsyncEvent> gate = writeGate;
            co_await gate->wait();
        }
        if (diskFull) throw platform::SecureStoreWriteError::diskFull();
        if (failWrites > 0) {
            --failWrites;
            throw StateError("Secure store write failed.");
        }
        co_await platform::MemorySecureStore::writeAll(std::move(entries));
    }
};

}  // namespace nuv::test
