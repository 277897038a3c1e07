// Start-up as the program runs it, over a store file in a temporary folder
// and a key provider in memory: the order of the steps, the first screen, and
// what a failing step shows and leaves behind.

#include "app/app_wiring.h"
#include "app/wallet_app.h"
#include "platform/encrypted_file_store.h"
#include "support/deep_json.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screens/splash_decider.h"
#include "ui/screens/startup_error_screen.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using nuv::platform::EncryptedFileSecureStore;
using nuv::platform::MemoryKeyProvider;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A store file holding these values, written through the store itself.
void writeStore(const QString& path, MemoryKeyProvider& keys, std::vector<nuv::platform::StoreEntry> entries) {
    EncryptedFileSecureStore store(path, keys);
    nuv::test::runTask(store.open());
    nuv::test::runTask(store.writeAll(std::move(entries)));
}

class WalletAppTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("secure_store.bin"); }

    nuv::test::DrainPostedEvents drain;  // results the navigator completed on its way out
    QTemporaryDir dir;
    MemoryKeyProvider keys;
};

TEST_F(WalletAppTest, OpensOnTheDeciderWithEverythingLoadedAndNothingConnected) {
    writeStore(path(), keys, {{"has_seen_splash", "true"}});
    nuv::app::WalletApp app(*qGuiApp, keys, path());
    nuv::test::runTask(app.start());
    ASSERT_FALSE(app.failure().has_value());
    ASSERT_NE(app.context(), nullptr);
    EXPECT_NE(app.context()->auth, nullptr);
    EXPECT_TRUE(app.context()->screens.pinSetup);
    EXPECT_TRUE(app.context()->screens.pinUnlock);
    EXPECT_FALSE(app.context()->hasConnection());
    ASSERT_NE(app.shell().window(), nullptr);
    // The decider read the flag and gave its route to the gate (no PIN yet).
    nuv::test::spinFor(std::chrono::milliseconds(50));
    ASSERT_NE(app.shell().navigator().top(), nullptr);
    EXPECT_EQ(app.shell().navigator().top()->page(), "qml/screens/PinSetupPage.qml");
    EXPECT_EQ(app.shell().navigator().depth(), 1);
}

// Each failing step stops start-up on the error page, and the store file (and
// the key) stay exactly as they were.
TEST_F(WalletAppTest, AFailingStepShowsTheErrorPageAndChangesNothing) {
    struct Case {
        const char* name;
        const char* step;
        const char* reason = nullptr;  // when the case fixes it
    };
    // A list or history nested 100,000 levels deep (one member placed first
    // in an account or entry) once ended the process before any window.
    const std::string account = R"({"id":"1","name":"Main","address":"5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"})";
    const std::string entry = R"({"id":"a","accountAddress":"X","amount":"1"})";
    const std::map<std::string, std::vector<nuv::platform::StoreEntry>> stored = {
        {"accounts_list not JSON", {{"accounts_list", "not json"}, {"has_seen_splash", "true"}}},
        {"accounts_list 100,000 levels deep",
         {{"accounts_list", "[" + nuv::test::withDeepMemberFirst(account) + "]"}, {"has_seen_splash", "true"}}},
        {"transfer_history_v1 not JSON", {{"transfer_history_v1", "{"}}},
        {"transfer_history_v1 100,000 levels deep", {{"transfer_history_v1", "[" + nuv::test::withDeepMemberFirst(entry) + "]"}}},
    };
    const std::vector<Case> cases = {
        {"unreadable store file", "The wallet's secure store could not be opened."},
        {"keychain without the key", "The wallet's secure store could not be opened."},
        {"accounts_list not JSON", "The account list could not be read."},
        {"accounts_list 100,000 levels deep", "The account list could not be read.",
         "FormatException: The stored account list (accounts_list) cannot be read: the JSON text nests deeper than 512 "
         "levels."},
        {"transfer_history_v1 not JSON", "The activity history could not be read."},
        {"transfer_history_v1 100,000 levels deep", "The activity history could not be read.",
         "FormatException: The stored activity history (transfer_history_v1) cannot be read: the JSON text nests deeper "
         "than 512 levels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath("secure_store.bin");
        MemoryKeyProvider caseKeys;
        MemoryKeyProvider* appKeys = &caseKeys;
        MemoryKeyProvider emptyKeychain;
        const std::string name = c.name;
        if (name == "unreadable store file") {
            nuv::test::runTask(caseKeys.writeKey(nuv::crypto::SecretBytes(32)));
            QFile raw(file);
            ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
            raw.write("not an encrypted store");
        } else if (name == "keychain without the key") {
            writeStore(file, caseKeys, {{"accounts_list", "[]"}});
            appKeys = &emptyKeychain;
        } else {
            writeStore(file, caseKeys, stored.at(name));
        }
        const QByteArray before = fileBytes(file);
        ASSERT_FALSE(before.isEmpty());

        {
            nuv::test::DrainPostedEvents drainAfterApp;
            nuv::app::WalletApp app(*qGuiApp, *appKeys, file);
            nuv::test::runTask(app.start());
            ASSERT_TRUE(app.failure().has_value());
            EXPECT_EQ(app.failure()->step, c.step);
            EXPECT_FALSE(app.failure()->reason.isEmpty());
            if (c.reason) {
                EXPECT_EQ(app.failure()->reason.toStdString(), c.reason);
            }
            EXPECT_EQ(app.context(), nullptr);
            auto* error = qobject_cast<nuv::ui::StartupErrorScreen*>(app.shell().navigator().top());
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->step(), c.step);
            EXPECT_EQ(error->reason(), app.failure()->reason);
            EXPECT_EQ(app.shell().navigator().depth(), 1);
            nuv::test::spinFor(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_FALSE(emptyKeychain.key.has_value());  // no new key was made for the old file
    }
}

// Two windows on one profile would each keep their own copy of the store and
// undo each other's writes: the second reads nothing and says why.
TEST_F(WalletAppTest, ASecondWalletOnTheSameProfileReadsNothingAndSaysTheFirstRuns) {
    writeStore(path(), keys, {{"has_seen_splash", "true"}});
    const QByteArray before = fileBytes(path());
    auto first = std::make_unique<nuv::app::WalletApp>(*qGuiApp, keys, path());
    nuv::test::runTask(first->start());
    ASSERT_FALSE(first->failure().has_value());
    {
        nuv::test::DrainPostedEvents drainAfterApp;
        MemoryKeyProvider otherKeys;
        nuv::app::WalletApp second(*qGuiApp, otherKeys, path());
        nuv::test::runTask(second.start());
        ASSERT_TRUE(second.failure().has_value());
        EXPECT_EQ(second.failure()->step, "Nuv Wallet is already running.");
        EXPECT_EQ(second.context(), nullptr);
        auto* error = qobject_cast<nuv::ui::StartupErrorScreen*>(second.shell().navigator().top());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->step(), "Nuv Wallet is already running.");
        EXPECT_FALSE(otherKeys.key.has_value()) << "not even the key was asked for";
        nuv::test::spinFor(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(fileBytes(path()), before);
    first.reset();
    nuv::app::WalletApp third(*qGuiApp, keys, path());
    nuv::test::runTask(third.start());
    EXPECT_FALSE(third.failure().has_value()) << "the profile is free once the first has gone";
    nuv::test::spinFor(std::chrono::milliseconds(20));
}

}  // namespace
