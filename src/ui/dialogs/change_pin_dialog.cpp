#include "ui/dialogs/change_pin_dialog.h"

#include "base/errors.h"
#include "ui/secret_text.h"
#include "wallet/key_store.h"

#include <exception>

namespace nuv::ui::detail {

namespace {

// The failure's text without its first "Bad state: ": a refused current PIN
// reads as the bare sentence, other kinds keep their prefix.
QString dialogErrorText(const std::exception& e) {
    QString text = QString::fromStdString(printedText(e));
    const QString prefix = QStringLiteral("Bad state: ");
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0) text.remove(at, prefix.size());
    return text;
}

}  // namespace

ChangePinDialog::ChangePinDialog(wallet::KeyStore& keyStore, QObject* parent)
    : DialogState(QStringLiteral("qml/dialogs/ChangePinDialog.qml"), /*dismissible=*/false, parent),
      keyStore_(keyStore) {}

void ChangePinDialog::change(const QString& currentPin, const QString& newPin, const QString& confirmPin) {
    if (busy_ || !isShown()) return;
    if (newPin != confirmPin) {
        error_ = QStringLiteral("New PIN entries do not match.");
        emit changed();
        return;
    }
    changeFlow(secretFrom(currentPin), secretFrom(newPin));
}

void ChangePinDialog::cancel() {
    if (!busy_) close(false);
}

QCoro::Task<> ChangePinDialog::changeFlow(crypto::SecretString currentPin, crypto::SecretString newPin) {
    auto alive = guard();
    busy_ = true;
    error_.clear();
    emit changed();
    try {
        // The key store takes and wipes its own copies.
        co_await keyStore_.changePin(std::string(currentPin.view()), std::string(newPin.view()));
        if (!alive) co_return;
        close(true);
    } catch (const std::exception& e) {
        if (!alive) co_return;
        busy_ = false;
        error_ = dialogErrorText(e);
        emit changed();
    }
}

}  // namespace nuv::ui::detail
