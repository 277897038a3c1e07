#pragma once

#include "ui/dialogs.h"

#include "platform/crypto/secure_buffer.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace nuv::wallet {
class KeyStore;
}

namespace nuv::ui::detail {

// "Change PIN": the current PIN and the new one twice. Closes with true once
// the key store has changed the PIN, with false on Cancel; a failure stays in
// the dialog as its error text. A tap outside does not close it.
class ChangePinDialog : public DialogState {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit ChangePinDialog(wallet::KeyStore& keyStore, QObject* parent = nullptr);

    bool busy() const { return busy_; }
    const QString& error() const { return error_; }

    // The texts as typed: nothing is trimmed.
    Q_INVOKABLE void change(const QString& currentPin, const QString& newPin, const QString& confirmPin);
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    QCoro::Task<> changeFlow(crypto::SecretString currentPin, crypto::SecretString newPin);

    wallet::KeyStore& keyStore_;
    bool busy_ = false;
    QString error_;
};

}  // namespace nuv::ui::detail
