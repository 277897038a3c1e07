// The maintenance command that removes a stored controlled session: only its
// entry goes, never while a wallet holds the profile, and a profile without a
// store gets no new one.

#include "app/checkpoint_removal.h"

#include "platform/encrypted_file_store.h"
#include "platform/profile_lock.h"
#include "support/run_task.h"
#include "workspace/workspace_state.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using nuv::app::removeStoredSessionCheckpoint;
using nuv::platform::EncryptedFileSecureStore;
using nuv::platform::MemoryKeyProvider;
using nuv::test::runTask;

const std::string kCheckpoint(nuv::workspace::kTestSessionCheckpointKey);

// Opens a second store object on the file, so the value comes from what was written to disk and
// not from the memory of the store that wrote it. It needs the same key provider as the writer; a
// key with no entry gives nullopt.
std::optional<std::string> readBack(const QString& path, MemoryKeyProvider& keys, const std::string& key) {
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    return runTask(store.read(key));
}

TEST(CheckpointRemovalTest, RemovesOnlyTheCheckpointAndNeverUnderARunningWallet) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secure_store.bin");
    MemoryKeyProvider keys;

    // No store yet: nothing is made.
    auto none = runTask(removeStoredSessionCheckpoint(path, keys));
    // Having nothing to remove counts as success: exit code 0, and only the message tells this
    // case from a real removal.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.message.toStdString(), "No secure store exists for this profile; nothing was removed.");
    EXPECT_FALSE(QFileInfo::exists(path));

    {
        EncryptedFileSecureStore store(path, keys);
        runTask(store.open());
        // The second entry is there to show that the removal leaves its neighbours alone.
        runTask(store.writeAll({{kCheckpoint, std::string("{}")}, {"transaction_journal_v1", std::string("[1]")}}));
    }

    {
        // The lock is on the folder that holds the store file, and it lasts until this block ends;
        // the removal further down succeeds only because it is gone by then.
        nuv::platform::ProfileLock running(dir.path());
        ASSERT_TRUE(running.tryAcquire());
        auto refused = runTask(removeStoredSessionCheckpoint(path, keys));
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.message.toStdString(),
                  "Another Nuv Wallet window is open for this profile. Close it first; nothing was removed.");
    }
    // The refusal must come before any write, so the entry still reads back whole.
    EXPECT_EQ(readBack(path, keys, kCheckpoint), "{}");

    auto removed = runTask(removeStoredSessionCheckpoint(path, keys));
    EXPECT_EQ(removed.exitCode, 0);
    EXPECT_EQ(removed.message.toStdString(), "The stored controlled-session checkpoint was removed; the transaction "
                                             "journal and everything else are unchanged.");
    EXPECT_EQ(readBack(path, keys, kCheckpoint), std::nullopt);
    EXPECT_EQ(readBack(path, keys, "transaction_journal_v1"), "[1]");

    // Here the store exists but the entry does not: again exit code 0, with a different message
    // from the one for a missing store.
    auto again = runTask(removeStoredSessionCheckpoint(path, keys));
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.message.toStdString(), "No controlled-session checkpoint is stored; nothing was removed.");
}

}  // namespace
