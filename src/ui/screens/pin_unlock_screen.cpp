/*
 * Opens a locked wallet by PIN or by the device's own prompt, then reconnects to the node and
 * hands the route to the next screen. The first showing reads the device-login switch and the
 * device's abilities, and may start the device prompt by itself. Both unlock flows share busy_,
 * which keeps them from running together, and both end in reconnectThenLeave. Each coroutine takes
 * a guard first and tests it after waiting, before it touches the screen again.
 */
#include "ui/screens/pin_unlock_screen.h"

#include "base/errors.h"
#include "platform/debug_log.h"
#include "ui/auth_flow.h"
#include "ui/secret_text.h"
#include "wallet/key_store.h"
#include "wallet/node_connection.h"

#include <exception>

namespace nuv::ui {

PinUnlockScreen::PinUnlockScreen(AppContext& context, ScreenBuilder onUnlocked)
    : ScreenState(QStringLiteral("qml/screens/PinUnlockPage.qml")),
      context_(context),
      onUnlocked_(std::move(onUnlocked)) {}

QString PinUnlockScreen::deviceSwitchSubtitle() const {
    return deviceAvailable_ ? QStringLiteral("Use the operating system prompt when unlocking the wallet.")
                            : QStringLiteral("No biometric or device credential prompt is available on this device.");
}

void PinUnlockScreen::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit changed();
}

void PinUnlockScreen::onShown() {
    // Being shown again must not read the device state or raise the prompt a second time.
    if (initStarted_) return;
    initStarted_ = true;
    afterNextFrame([this] { initDeviceAuth(); });
}

QCoro::Task<> PinUnlockScreen::initDeviceAuth() {
    auto alive = guard();
    try {
        if (!context_.auth) throw StateError("No authentication flow is set.");
        const bool enabled = co_await context_.auth->isBiometricLoginEnabled();
        const DeviceAuthStatus status = co_await context_.auth->getDeviceAuthStatus();
        // Both answers are awaited before either is stored, so one changed() shows the page a
        // consistent pair.
        if (!alive) co_return;
        deviceLoginEnabled_ = enabled;
        deviceAvailable_ = status.canAuthenticate();
        checkingDevice_ = false;
        emit changed();
        // Started without being awaited: the flow takes its own guard and handles its own errors.
        if (enabled && deviceAvailable_) deviceUnlockFlow();
    } catch (const std::exception& e) {
        platform::debugLog("Failed to initialize device auth: " + logText(e));
        if (alive) {
            checkingDevice_ = false;
            emit changed();
        }
    }
}

void PinUnlockScreen::unlockWithDevice() {
    if (!deviceButtonReady()) return;
    deviceUnlockFlow();
}

QCoro::Task<> PinUnlockScreen::deviceUnlockFlow() {
    auto alive = guard();
    // Tested here as well because initDeviceAuth comes straight in, without deviceButtonReady; a
    // PIN attempt may have begun while the device was being queried.
    if (busy_) co_return;
    setBusy(true);
    try {
        const bool passed = co_await context_.auth->authenticateWithDevice(QString::fromLatin1(kDeviceReason));
        if (passed) {
            context_.keyStore.forceUnlock();
            co_await reconnectThenLeave();
        }
    } catch (const std::exception& e) {
        // Nothing is shown for a failed or refused prompt: busy ends and the PIN can still be
        // entered.
        platform::debugLog("Biometric / device auth unlock failed: " + logText(e));
    }
    if (alive) setBusy(false);
}

void PinUnlockScreen::unlock(const QString& pin) {
    if (busy_) return;
    pinUnlockFlow(pin);
}

QCoro::Task<> PinUnlockScreen::pinUnlockFlow(QString pinText) {
    auto alive = guard();
    setBusy(true);
    try {
        const crypto::SecretString pin = secretFrom(pinText.trimmed());
        // The key store takes and wipes its own copy.
        const bool unlocked = co_await context_.keyStore.unlockWithPin(std::string(pin.view()));
        if (!alive) co_return;
        if (unlocked) {
            // Busy stays set: the screen is on its way out.
            co_await reconnectThenLeave();
            co_return;
        }
        // The attempt is over, so busy ends before the lockout time is read; the message follows
        // once that time is known.
        setBusy(false);
        const std::chrono::microseconds remaining = co_await context_.keyStore.pinLockoutRemaining();
        if (alive) showMessage(pinRefusedMessage(remaining));
    } catch (const std::exception& e) {
        // A store that cannot be read (or a damaged salt): say so and let
        // the user try again rather than stay busy for good.
        platform::debugLog("PIN unlock failed: " + logText(e));
        if (!alive) co_return;
        setBusy(false);
        showMessage(QStringLiteral("Unlock failed: ") + QString::fromStdString(printedText(e)));
    }
}

QCoro::Task<> PinUnlockScreen::reconnectThenLeave() {
    auto alive = guard();
    wallet::NuvWalletProvider& connection = context_.connection();
    const bool connected = co_await connection.ensureConnected();
    // A node that cannot be reached does not hold the user back: the wallet is already unlocked,
    // so the next screen opens either way.
    if (!connected) {
        platform::debugLog("Wallet reconnect after unlock failed: " +
                           connection.lastError().value_or(std::string("no connection")));
    }
    if (!alive || !onUnlocked_) co_return;
    std::unique_ptr<ScreenState> next = onUnlocked_();
    if (next) replaceWith(std::move(next));
}

void PinUnlockScreen::setDeviceLogin(bool enabled) {
    if (!deviceAvailable_ || checkingDevice_) {
        emit changed();  // the switch shows the state again
        return;
    }
    switchFlow(enabled);
}

QCoro::Task<> PinUnlockScreen::switchFlow(bool enabled) {
    auto alive = guard();
    try {
        co_await context_.auth->setBiometricLoginEnabled(enabled);
        if (!alive) co_return;
        // Changed only after the store accepted the new value. After a failure the old value
        // stands, and the changed() below sets the page's switch back to it.
        deviceLoginEnabled_ = enabled;
    } catch (const std::exception& e) {
        platform::debugLog("Could not store the device-login switch: " + logText(e));
        if (!alive) co_return;
        showMessage(QString::fromStdString(printedText(e)));
    }
    emit changed();
}

}  // namespace nuv::ui
