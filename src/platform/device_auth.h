#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <vector>

namespace nuv::platform {

// Kinds of biometric sensor a device can offer.
enum class BiometricKind { face, fingerprint, iris, strong, weak };

// The operating system's user authentication (biometrics or the device
// credential). The prompt accepts the device credential as well as
// biometrics, shows no error dialogs of its own, survives the program going to
// the background and back, and is marked as a sensitive transaction where the
// platform knows the notion.
class DeviceAuthService {
public:
    virtual ~DeviceAuthService() = default;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<std::vector<BiometricKind>> availableBiometrics() = 0;
    // Shows the system prompt with the reason; true when the user passed it.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

// A platform without a usable prompt: reports nothing available and never
// authenticates.
class UnavailableDeviceAuth final : public DeviceAuthService {
public:
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<std::vector<BiometricKind>> availableBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};

// The service of this platform. Linux has no system prompt the wallet can use,
// so it reports device authentication as unavailable.
std::unique_ptr<DeviceAuthService> makeSystemDeviceAuth();

}  // namespace nuv::platform
