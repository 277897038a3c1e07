#pragma once

#include "ui/app_context.h"
#include "ui/screen_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nuv::ui {

// "Nuv Wallet - Setup PIN": creates the wallet's PIN, then goes on to the
// add-account screen (whose onAdded opens home) in this route's place.
class PinSetupScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit PinSetupScreen(AppContext& context);

    bool busy() const { return busy_; }

    Q_INVOKABLE void createPin(const QString& pin, const QString& confirmPin);

signals:
    void changed();

private:
    QCoro::Task<> setupFlow(QString pin, QString confirmPin);
    void setBusy(bool busy);

    AppContext& context_;
    bool busy_ = false;
};

}  // namespace nuv::ui
