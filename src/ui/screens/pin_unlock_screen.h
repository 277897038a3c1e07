#pragma once

#include "ui/app_context.h"
#include "ui/screen_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nuv::ui {

// "Nuv Wallet - Unlock": the PIN, or the device's own prompt when the
// device-login switch is on and the device offers one. Once unlocked (and
// reconnected) it puts the screen that onUnlocked builds in its place.
class PinUnlockScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool checkingDevice READ checkingDevice NOTIFY changed)
    Q_PROPERTY(bool deviceAvailable READ deviceAvailable NOTIFY changed)
    Q_PROPERTY(bool deviceLoginEnabled READ deviceLoginEnabled NOTIFY changed)
    // The switch as shown: on only when enabled and available.
    Q_PROPERTY(bool deviceSwitchOn READ deviceSwitchOn NOTIFY changed)
    Q_PROPERTY(QString deviceSwitchSubtitle READ deviceSwitchSubtitle NOTIFY changed)
    Q_PROPERTY(bool deviceButtonReady READ deviceButtonReady NOTIFY changed)

public:
    static constexpr const char* kDeviceReason = "Authenticate to unlock Nuv Wallet";

    PinUnlockScreen(AppContext& context, ScreenBuilder onUnlocked);

    bool busy() const { return busy_; }
    bool checkingDevice() const { return checkingDevice_; }
    bool deviceAvailable() const { return deviceAvailable_; }
    bool deviceLoginEnabled() const { return deviceLoginEnabled_; }
    bool deviceSwitchOn() const { return deviceLoginEnabled_ && deviceAvailable_; }
    QString deviceSwitchSubtitle() const;
    bool deviceButtonReady() const { return !busy_ && !checkingDevice_ && deviceAvailable_ && deviceLoginEnabled_; }

    Q_INVOKABLE void unlock(const QString& pin);
    Q_INVOKABLE void unlockWithDevice();
    Q_INVOKABLE void setDeviceLogin(bool enabled);

signals:
    void changed();

protected:
    void onShown() override;

private:
    QCoro::Task<> initDeviceAuth();
    QCoro::Task<> deviceUnlockFlow();
    QCoro::Task<> pinUnlockFlow(QString pin);
    QCoro::Task<> switchFlow(bool enabled);
    // Reconnects (a failure only goes to the debug log), then opens the
    // onUnlocked screen when this one is still shown.
    QCoro::Task<> reconnectThenLeave();
    void setBusy(bool busy);

    AppContext& context_;
    ScreenBuilder onUnlocked_;
    bool busy_ = false;
    bool checkingDevice_ = true;
    bool deviceAvailable_ = false;
    bool deviceLoginEnabled_ = true;
    bool initStarted_ = false;
};

}  // namespace nuv::ui
