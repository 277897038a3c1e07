/*
 * Turns the two PIN entries from the page into a stored PIN and then gives this route to the
 * add-account screen. createPin starts the coroutine setupFlow, which keeps busy_ set while the
 * key store works, so that a second call is dropped.
 */
#include "ui/screens/pin_setup_screen.h"

#include "base/errors.h"
#include "ui/screens/gate_screen.h"
#include "ui/secret_text.h"
#include "wallet/key_store.h"

#include <exception>

namespace nuv::ui {

PinSetupScreen::PinSetupScreen(AppContext& context)
    : ScreenState(QStringLiteral("qml/screens/PinSetupPage.qml")), context_(context) {}

void PinSetupScreen::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit changed();
}

void PinSetupScreen::createPin(const QString& pin, const QString& confirmPin) {
    if (busy_) return;
    setupFlow(pin, confirmPin);
}

QCoro::Task<> PinSetupScreen::setupFlow(QString pinText, QString confirmText) {
    auto alive = guard();
    const QString pin = pinText.trimmed();
    // Both entries are compared after trimming: " 123456" and "123456 " match, while "12345 "
    // counts five characters and is refused.
    if (pin.size() < 6 || pin != confirmText.trimmed()) {
        showMessage(QStringLiteral("PINs must match and contain at least 6 digits."));
        co_return;
    }
    setBusy(true);
    try {
        const crypto::SecretString secret = secretFrom(pin);
        // The key store takes and wipes its own copy.
        co_await context_.keyStore.setupPin(std::string(secret.view()));
        if (!alive) co_return;
        if (context_.screens.addAccount) {
            std::unique_ptr<ScreenState> next = context_.screens.addAccount(homeScreenBuilder(context_));
            if (next) {
                replaceWith(std::move(next));
                co_return;
            }
        }
    } catch (const std::exception& e) {
        if (!alive) co_return;
        showMessage(QStringLiteral("Failed to setup PIN: ") + QString::fromStdString(printedText(e)));
    }
    // Also reached without an error, when there is no add-account screen to go to: the page then
    // becomes usable again.
    if (alive) setBusy(false);
}

}  // namespace nuv::ui
