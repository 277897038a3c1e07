/*
 * Removes one entry from the secure store in guarded steps: take the profile lock, check that the
 * file exists, open the store, look the entry up, then delete it. The first step that meets an
 * obstacle or finds nothing to do ends the coroutine with its own message and exit code. A
 * standard exception from the store becomes a result with code 1.
 */
#include "app/checkpoint_removal.h"

#include "base/errors.h"
#include "platform/profile_lock.h"
#include "workspace/workspace_state.h"

#include <QFileInfo>

#include <exception>
#include <optional>
#include <string>

namespace nuv::app {

// The path is copied into the coroutine's frame, but the key provider is only referenced and must
// outlive the task.
QCoro::Task<CheckpointRemoval> removeStoredSessionCheckpoint(QString storePath, platform::StoreKeyProvider& keys) {
    platform::ProfileLock lock(QFileInfo(storePath).absolutePath());
    if (!lock.tryAcquire()) {
        co_return CheckpointRemoval{1, QStringLiteral("Another Nuv Wallet window is open for this profile. Close it "
                                                      "first; nothing was removed.")};
    }
    // Opening a missing store would make a new key and file: there is nothing to remove.
    if (!QFileInfo::exists(storePath)) {
        co_return CheckpointRemoval{0, QStringLiteral("No secure store exists for this profile; nothing was removed.")};
    }
    const std::string key(workspace::kTestSessionCheckpointKey);
    std::optional<std::string> failure;
    try {
        platform::EncryptedFileSecureStore store(storePath, keys);
        auto opening = store.open();
        co_await std::move(opening);
        auto reading = store.read(key);
        const std::optional<std::string> stored = co_await std::move(reading);
        // A missing entry counts as success: after a removal, a second run ends here with code 0
        // and never reaches remove.
        if (!stored) {
            co_return CheckpointRemoval{
                0, QStringLiteral("No controlled-session checkpoint is stored; nothing was removed.")};
        }
        auto removing = store.remove(key);
        co_await std::move(removing);
    } catch (const std::exception& e) {
        failure = printedText(e);
    }
    if (failure) {
        co_return CheckpointRemoval{1, QStringLiteral("The controlled-session checkpoint could not be removed: ") +
                                           QString::fromStdString(*failure)};
    }
    co_return CheckpointRemoval{0, QStringLiteral("The stored controlled-session checkpoint was removed; the "
                                                  "transaction journal and everything else are unchanged.")};
}

}  // namespace nuv::app
