/*
 * Brings the wallet up and chooses its first page. Start-up takes the profile lock, then loads the
 * stored state while the hidden window is being built, and joins the two before going on. Only a
 * clean load creates the context, the authentication flow and the objects that depend on them;
 * otherwise the context stays null and the error page is shown from the recorded failure.
 */
#include "app/wallet_app.h"

#include "app/app_wiring.h"
#include "base/errors.h"
#include "ui/app_context.h"
#include "ui/auth_flow.h"
#include "ui/lifecycle_lock.h"
#include "ui/predictions/submission_outcomes.h"
#include "ui/qml_module.h"
#include "ui/screens/splash_decider.h"
#include "ui/screens/startup_error_screen.h"
#include "wallet/node_connection.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <exception>

namespace nuv::app {

namespace {

QString errorText(const std::exception& e) { return QString::fromStdString(printedText(e)); }

}  // namespace

QCoro::Task<std::optional<StartupFailure>> loadWalletState(platform::EncryptedFileSecureStore& store,
                                                           wallet::KeyStore& keyStore,
                                                           wallet::AccountManager& accounts,
                                                           wallet::TransferHistoryStore& history) {
    std::optional<StartupFailure> failure;
    // Names the step about to run, so it must be set before each await. If init() throws, for
    // example, the failure carries the PIN text, and neither the accounts nor the history is
    // loaded.
    const char* step = "The wallet's secure store could not be opened.";
    try {
        co_await store.open();
        step = "The PIN settings could not be read.";
        co_await keyStore.init();
        step = "The account list could not be read.";
        co_await accounts.loadAccounts();
        step = "The activity history could not be read.";
        co_await history.load();
    } catch (const std::exception& e) {
        failure = StartupFailure{QString::fromLatin1(step), errorText(e)};
    }
    co_return std::optional<StartupFailure>(failure);
}

// Members are initialised in the order the class declares them. The lock has to stay declared
// before the store, because it reads storePath before the store's initialiser moves it away.
WalletApp::WalletApp(QGuiApplication& qtApp, platform::StoreKeyProvider& keys, QString storePath)
    : profileLock_(QFileInfo(storePath).absolutePath()),
      store_(std::move(storePath), keys),
      clock_(platform::SystemClock::instance()),
      deviceAuth_(platform::makeSystemDeviceAuth()),
      lifecycle_(qtApp),
      keyStore_(store_, clock_),
      accounts_(store_, clock_),
      history_(store_, clock_),
      shell_(clock_) {}

// Defined here because the header only forward-declares the classes its unique_ptr members delete.
WalletApp::~WalletApp() = default;

QCoro::Task<> WalletApp::start() {
    // A refused lock ends start() normally, not with an exception, so the caller learns of it from
    // failure().
    if (!profileLock_.tryAcquire()) {
        failure_ = StartupFailure{
            QStringLiteral("Nuv Wallet is already running."),
            QStringLiteral("Another Nuv Wallet window is open for this profile. Use that window, or close it "
                           "and start the wallet again: two windows would undo each other's changes.")};
        ui::initQmlEngine(engine_);
        shell_.load(engine_);
        shell_.navigator().resetTo(std::make_unique<ui::StartupErrorScreen>(failure_->step, failure_->reason));
        shell_.show();
        co_return;
    }
    // The stored state is read first; while the key ring answers, the UI
    // thread builds the (still hidden) window, taking the key ring's replies
    // whenever it waits for the engine's loader thread.
    QCoro::Task<std::optional<StartupFailure>> loading = loadWalletState(store_, keyStore_, accounts_, history_);
    ui::initQmlEngine(engine_);
    co_await shell_.loadWhileEventsRun(engine_);
    // The load must be finished before this point is passed: the screens made below use the
    // objects it fills.
    failure_ = co_await std::move(loading);
    if (!failure_) {
        // The connection provider is made when a screen first asks for it.
        context_ = std::make_unique<ui::AppContext>(store_, clock_, clipboard_, links_, *deviceAuth_, keyStore_,
                                                    accounts_, history_, ui::AppContext::ConnectionFactory());
        auth_ = std::make_unique<ui::WalletAuthFlow>(*context_);
        // The factories must be set before the splash decider is created, as screens open one
        // another through them.
        wireApp(*context_, *auth_);
        // The callback captures this and the lock refers to the shell's navigator; being declared
        // after the shell, the lock is destroyed before it.
        lock_ = std::make_unique<ui::LifecycleLock>(*context_, shell_.navigator(), lifecycle_, [this] { dropFocus(); });
        // What a live submission came to is told once, on the screen the user sees next.
        teller_ = std::make_unique<ui::SubmissionOutcomeTeller>(*context_, shell_.navigator());
    }

    if (failure_) {
        shell_.navigator().resetTo(std::make_unique<ui::StartupErrorScreen>(failure_->step, failure_->reason));
    } else {
        shell_.navigator().resetTo(std::make_unique<ui::SplashDecider>(*context_));
    }
    // Shown last, so the first thing visible is the chosen page and not an empty window.
    shell_.show();
}

// Takes the focus from whichever item holds it by giving it to the window's root item. Does
// nothing without a window, without a focused item or when the root already has the focus.
void WalletApp::dropFocus() {
    QQuickWindow* window = shell_.window();
    if (!window) return;
    QQuickItem* focused = window->activeFocusItem();
    if (focused && focused != window->contentItem()) window->contentItem()->forceActiveFocus();
}

}  // namespace nuv::app
