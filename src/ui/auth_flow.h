#pragma once

#include "ui/app_context.h"

#include <QString>

#include <chrono>

namespace nuv::ui {

// The message after a refused PIN: "Invalid PIN", or during a lockout the
// whole seconds left plus one ("Try again in 30 seconds." with 29.2 s left).
QString pinRefusedMessage(std::chrono::microseconds lockoutRemaining);

// The program's AuthFlow over the context's key store, secure store and
// device-authentication service.
//
//   const AuthResult auth = co_await context.auth->authenticateWalletForSensitiveAction(
//       *this, QStringLiteral("Authenticate to send NUVT"));
//   if (!alive || !auth.ok) co_return;
class WalletAuthFlow final : public AuthFlow {
public:
    static constexpr const char* kBiometricsEnabledKey = "biometrics_enabled";

    explicit WalletAuthFlow(AppContext& context);

    QCoro::Task<AuthResult> authenticateWalletForSensitiveAction(
        ScreenState& screen, QString reason, std::shared_ptr<platform::PromptDismissal> dismissal = {}) override;
    QCoro::Task<DeviceAuthStatus> getDeviceAuthStatus() override;
    QCoro::Task<bool> authenticateWithDevice(QString reason) override;
    QCoro::Task<bool> isBiometricLoginEnabled() override;
    QCoro::Task<> setBiometricLoginEnabled(bool enabled) override;
    QCoro::Task<bool> showChangePinDialog(ScreenState& screen) override;

private:
    AppContext& context_;
};

}  // namespace nuv::ui
