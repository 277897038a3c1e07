#pragma once

#include "ui/screen_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nuv::ui {

// What the window shows when a start-up step failed: which step, why, and
// that nothing stored was changed. The only way on is to quit.
class StartupErrorScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(QString step READ step CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)

public:
    StartupErrorScreen(QString step, QString reason);

    const QString& step() const { return step_; }
    const QString& reason() const { return reason_; }

    Q_INVOKABLE void quit();

private:
    QString step_;
    QString reason_;
};

}  // namespace nuv::ui
