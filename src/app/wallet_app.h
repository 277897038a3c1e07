#pragma once

#include "platform/app_lifecycle.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/device_auth.h"
#include "platform/encrypted_file_store.h"
#include "platform/link_opener.h"
#include "platform/profile_lock.h"
#include "ui/shell.h"
#include "wallet/account_manager.h"
#include "wallet/key_store.h"
#include "wallet/transfer_history.h"

#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QString>

#include <memory>
#include <optional>

class QGuiApplication;

namespace nuv::ui {
class AppContext;
class LifecycleLock;
class SubmissionOutcomeTeller;
class WalletAuthFlow;
}  // namespace nuv::ui

namespace nuv::app {

// A start-up step that failed: which one, and the error's text.
struct StartupFailure {
    QString step;
    QString reason;
};

// The start-up steps after the toolkit, strictly in this order: open the
// secure store, read the PIN state, load the accounts, load the activity
// history. The first failing step is reported and nothing after it runs;
// none of them writes anything, so whatever is stored stays as it was.
QCoro::Task<std::optional<StartupFailure>> loadWalletState(platform::EncryptedFileSecureStore& store,
                                                           wallet::KeyStore& keyStore,
                                                           wallet::AccountManager& accounts,
                                                           wallet::TransferHistoryStore& history);

// The whole program: the secure store, the shared wallet objects, the
// context with its wiring, the lifecycle lock and the window.
//
//   platform::KeychainKeyProvider keys;
//   WalletApp app(qtApp, keys, platform::EncryptedFileSecureStore::defaultFilePath());
//   co_await app.start();
class WalletApp {
public:
    WalletApp(QGuiApplication& qtApp, platform::StoreKeyProvider& keys, QString storePath);
    ~WalletApp();
    WalletApp(const WalletApp&) = delete;
    WalletApp& operator=(const WalletApp&) = delete;

    // Start-up, then the window: on the splash decider, or on the error page
    // when a step failed. Nothing connects to the node. Throws StateError
    // only when the window itself cannot load. When another running wallet
    // holds the profile, nothing is read and the error page says so.
    QCoro::Task<> start();

    ui::Shell& shell() { return shell_; }
    // Set once start-up has loaded the wallet's state.
    ui::AppContext* context() const { return context_.get(); }
    const std::optional<StartupFailure>& failure() const { return failure_; }

private:
    void dropFocus();

    QQmlApplicationEngine engine_;  // outlives the shell
    platform::ProfileLock profileLock_;
    platform::EncryptedFileSecureStore store_;
    platform::Clock& clock_;
    platform::QtClipboard clipboard_;
    platform::QtLinkOpener links_;
    std::unique_ptr<platform::DeviceAuthService> deviceAuth_;
    platform::QtAppLifecycleSource lifecycle_;
    wallet::KeyStore keyStore_;
    wallet::AccountManager accounts_;
    wallet::TransferHistoryStore history_;
    std::unique_ptr<ui::AppContext> context_;
    std::unique_ptr<ui::WalletAuthFlow> auth_;
    ui::Shell shell_;  // after the wallet's objects, so its screens go first
    std::unique_ptr<ui::LifecycleLock> lock_;
    std::unique_ptr<ui::SubmissionOutcomeTeller> teller_;
    std::optional<StartupFailure> failure_;
};

}  // namespace nuv::app
