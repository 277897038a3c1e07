/*
 * Decides whether a sensitive action may go on: device authentication is tried first when the
 * stored switch allows it, and the PIN prompt follows when that is off, refused or throws. The
 * screen or the request can end during a wait, so the flow looks again before it opens the prompt,
 * checks a PIN or shows a message. The switch sits in the secure store, while PIN checks and
 * lockouts belong to the key store.
 */
#include "ui/auth_flow.h"

#include "base/errors.h"
#include "platform/debug_log.h"
#include "ui/dialogs/change_pin_dialog.h"
#include "ui/dialogs/pin_prompt_dialog.h"
#include "ui/screen_state.h"
#include "ui/secret_text.h"
#include "wallet/key_store.h"

#include <exception>
#include <string>

namespace nuv::ui {

namespace {

const char* kindName(platform::BiometricKind kind) {
    switch (kind) {
    case platform::BiometricKind::face:
        return "face";
    case platform::BiometricKind::fingerprint:
        return "fingerprint";
    case platform::BiometricKind::iris:
        return "iris";
    case platform::BiometricKind::strong:
        return "strong";
    case platform::BiometricKind::weak:
        return "weak";
    }
    return "unknown";
}

std::string statusLine(const DeviceAuthStatus& status) {
    std::string kinds;
    for (const auto kind : status.availableBiometrics) {
        if (!kinds.empty()) kinds += ", ";
        kinds += kindName(kind);
    }
    return std::string("Device auth status: canCheckBiometrics=") + (status.canCheckBiometrics ? "true" : "false") +
           ", isDeviceSupported=" + (status.isDeviceSupported ? "true" : "false") + ", availableBiometrics=[" +
           kinds + "]";
}

}  // namespace

// Rounds down and then adds one, so a lockout still running never reads as zero: 400,000
// microseconds give 0 + 1 = 1 second.
QString pinRefusedMessage(std::chrono::microseconds lockoutRemaining) {
    if (lockoutRemaining <= std::chrono::microseconds::zero()) return QStringLiteral("Invalid PIN");
    const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(lockoutRemaining).count();
    return QStringLiteral("Too many failed attempts. Try again in %1 seconds.").arg(wholeSeconds + 1);
}

WalletAuthFlow::WalletAuthFlow(AppContext& context) : context_(context) {}

QCoro::Task<AuthResult> WalletAuthFlow::authenticateWalletForSensitiveAction(
    ScreenState& screen, QString reason, std::shared_ptr<platform::PromptDismissal> dismissal) {
    auto alive = screen.guard();
    // The reference holds across the waits because the parameter lives in the coroutine's frame; a
    // null dismissal counts as not dismissed.
    const auto dismissed = [&dismissal] { return dismissal && dismissal->dismissed(); };
    if (dismissed()) co_return AuthResult{};
    // A failure to read the switch or to use the device is only logged, so the user can still go
    // on with the PIN.
    try {
        const bool enabled = co_await isBiometricLoginEnabled();
        if (enabled) {
            const bool passed = co_await authenticateWithDevice(reason);
            // A pass that arrives after the screen has gone or the request was dismissed counts as
            // a failure, and no PIN prompt follows it.
            if (passed) co_return alive && !dismissed() ? AuthResult{true, std::nullopt} : AuthResult{};
        }
    } catch (const std::exception& e) {
        platform::debugLog("Biometric / device auth error: " + logText(e));
    }
    if (!alive || dismissed()) co_return AuthResult{};

    // Dismissed by the asking side: the prompt is taken away, and with it the
    // digits and the Enter still being typed for it.
    const QVariant typed = co_await screen.openDialog(std::make_unique<detail::PinPromptDialog>(), dismissal);
    // An invalid variant means the prompt ended without a PIN, so the key store is not asked.
    if (!alive || dismissed() || !typed.isValid()) co_return AuthResult{};

    crypto::SecretString pin = secretFrom(typed.toString());
    // The key store takes and wipes its own copy.
    const bool verified = co_await context_.keyStore.verifyPin(std::string(pin.view()));
    if (!alive) co_return AuthResult{};
    if (verified) co_return AuthResult{true, std::string(pin.view())};

    // Read after the refusal, so the message reflects a lockout now in force; the screen may go
    // during this wait too, hence the second look before showing it.
    const std::chrono::microseconds remaining = co_await context_.keyStore.pinLockoutRemaining();
    if (alive) screen.showMessage(pinRefusedMessage(remaining));
    co_return AuthResult{};
}

QCoro::Task<DeviceAuthStatus> WalletAuthFlow::getDeviceAuthStatus() {
    DeviceAuthStatus status;
    status.canCheckBiometrics = co_await context_.deviceAuth.canCheckBiometrics();
    status.isDeviceSupported = co_await context_.deviceAuth.isDeviceSupported();
    status.availableBiometrics = co_await context_.deviceAuth.availableBiometrics();
    co_return DeviceAuthStatus(status);
}

QCoro::Task<bool> WalletAuthFlow::authenticateWithDevice(QString reason) {
    const DeviceAuthStatus status = co_await getDeviceAuthStatus();
    platform::debugLog(statusLine(status));
    // One sign of support is enough to go on; with none, the answer is false without asking the
    // device to authenticate.
    if (!status.canAuthenticate()) co_return false;
    const bool passed = co_await context_.deviceAuth.authenticate(std::move(reason));
    co_return bool(passed);
}

QCoro::Task<bool> WalletAuthFlow::isBiometricLoginEnabled() {
    const std::optional<std::string> stored = co_await context_.store.read(kBiometricsEnabledKey);
    co_return !(stored && *stored == "false");
}

QCoro::Task<> WalletAuthFlow::setBiometricLoginEnabled(bool enabled) {
    co_await context_.store.write(kBiometricsEnabledKey, std::string(enabled ? "true" : "false"));
}

QCoro::Task<bool> WalletAuthFlow::showChangePinDialog(ScreenState& screen) {
    const QVariant result = co_await screen.openDialog(std::make_unique<detail::ChangePinDialog>(context_.keyStore));
    // Cancel gives false and a departed screen an invalid variant; the type check also keeps a
    // value that merely converts to true, such as the number 1, from passing as a changed PIN.
    co_return result.isValid() && result.typeId() == QMetaType::Bool && result.toBool();
}

}  // namespace nuv::ui
