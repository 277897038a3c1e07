#pragma once

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/device_auth.h"
#include "platform/link_opener.h"
#include "platform/prompt_dismissal.h"
#include "platform/secure_store.h"
#include "predictions/engine_state.h"
#include "workspace/live_submission.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::platform {
class AppLifecycleSource;
class QrCodeScanner;
}

namespace nuv::wallet {
class KeyStore;
class AccountManager;
class TransferHistoryStore;
class NuvWalletProvider;
}  // namespace nuv::wallet

namespace nuv::ui {

class ScreenState;

// Builds a screen when it is needed (e.g. "the screen that replaces this one
// after success").
using ScreenBuilder = std::function<std::unique_ptr<ScreenState>()>;

// The outcome of authenticating the user for one sensitive action: `pin` is
// the PIN typed in the prompt, none after device authentication or a failure.
struct AuthResult {
    bool ok = false;
    std::optional<std::string> pin;
};

// What the device offers for authenticating the user.
struct DeviceAuthStatus {
    bool canCheckBiometrics = false;
    bool isDeviceSupported = false;
    std::vector<platform::BiometricKind> availableBiometrics;
    bool canAuthenticate() const {
        return isDeviceSupported || canCheckBiometrics || !availableBiometrics.empty();
    }
};

// How the user proves to be the wallet's owner. The program's implementation
// is WalletAuthFlow (auth_flow.h); screen tests give a scripted fake.
class AuthFlow {
public:
    virtual ~AuthFlow() = default;
    // Device authentication first when the switch is on and the device allows
    // it, else (or on failure) the PIN prompt, opened over `screen`. Returns
    // ok false as soon as the screen is gone. Key-store failures propagate.
    // With a dismissal the asking side can end it: once dismissed, the PIN
    // prompt open is taken away (Dialogs::takeAway: the keys still typed for
    // it start nothing behind it), none opens afterwards, and the answer is
    // ok false (a PIN typed meanwhile is not checked).
    virtual QCoro::Task<AuthResult> authenticateWalletForSensitiveAction(
        ScreenState& screen, QString reason, std::shared_ptr<platform::PromptDismissal> dismissal = {}) = 0;
    virtual QCoro::Task<DeviceAuthStatus> getDeviceAuthStatus() = 0;
    virtual QCoro::Task<bool> authenticateWithDevice(QString reason) = 0;
    // The device-login switch ("biometrics_enabled"): on unless stored "false".
    virtual QCoro::Task<bool> isBiometricLoginEnabled() = 0;
    virtual QCoro::Task<> setBiometricLoginEnabled(bool enabled) = 0;
    // The change-PIN dialog over `screen`; true when the PIN was changed.
    virtual QCoro::Task<bool> showChangePinDialog(ScreenState& screen) = 0;
};

// The screens one screen can open, made by the program's wiring (and by
// tests, which may hand in plain stand-ins).
struct ScreenFactories {
    ScreenBuilder home;
    ScreenBuilder pinSetup;
    std::function<std::unique_ptr<ScreenState>(ScreenBuilder onUnlocked)> pinUnlock;
    std::function<std::unique_ptr<ScreenState>(ScreenBuilder onAddAccount)> accounts;
    std::function<std::unique_ptr<ScreenState>(ScreenBuilder onAdded)> addAccount;
    ScreenBuilder send;
    ScreenBuilder recipientScanner;
    ScreenBuilder staking;
    ScreenBuilder aiPredictions;
    ScreenBuilder productionInformation;
};

// Everything the screens share for the whole run: the shared wallet objects,
// the platform services, the authentication flow and the screen factories.
// Screens take it by reference in their constructors.
class AppContext {
public:
    using ConnectionFactory = std::function<std::unique_ptr<wallet::NuvWalletProvider>()>;
    using QrScannerFactory = std::function<std::unique_ptr<platform::QrCodeScanner>()>;

    AppContext(platform::SecureStore& store, platform::Clock& clock, platform::Clipboard& clipboard,
               platform::LinkOpener& links, platform::DeviceAuthService& deviceAuth, wallet::KeyStore& keyStore,
               wallet::AccountManager& accounts, wallet::TransferHistoryStore& history,
               ConnectionFactory connectionFactory);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    platform::SecureStore& store;
    platform::Clock& clock;
    platform::Clipboard& clipboard;
    platform::LinkOpener& links;
    platform::DeviceAuthService& deviceAuth;
    wallet::KeyStore& keyStore;
    wallet::AccountManager& accounts;
    wallet::TransferHistoryStore& history;

    // The one node connection, made on first use (disconnected).
    wallet::NuvWalletProvider& connection();
    bool hasConnection() const { return connection_ != nullptr; }

    // A QR-code scanner for a scanner screen that opens: the device's camera
    // unless replaced (tests give a fake).
    QrScannerFactory qrScanners;

    // The prediction engine's process-wide state (the journal's one chain of
    // operations, the live intent keys), one per context.
    predictions::EngineState engine;
    // The live prediction-market submission as every workspace shows it.
    workspace::Phase6bLiveSubmission liveSubmission;

    // The program's lifecycle events, for screens that observe them (none in
    // tests that do not set it).
    platform::AppLifecycleSource* lifecycle = nullptr;

    // Set once by the wiring, before the first screen.
    AuthFlow* auth = nullptr;
    ScreenFactories screens;

private:
    ConnectionFactory connectionFactory_;
    std::unique_ptr<wallet::NuvWalletProvider> connection_;
};

}  // namespace nuv::ui
