/*
 * Answers each query and prompt with false or an empty list, without suspending or throwing, so a
 * caller sees a plain refusal; the factory hands out this service.
 */
#include "platform/device_auth.h"

namespace nuv::platform {

QCoro::Task<bool> UnavailableDeviceAuth::canCheckBiometrics() { co_return false; }

QCoro::Task<bool> UnavailableDeviceAuth::isDeviceSupported() { co_return false; }

QCoro::Task<std::vector<BiometricKind>> UnavailableDeviceAuth::availableBiometrics() {
    co_return std::vector<BiometricKind>();
}

QCoro::Task<bool> UnavailableDeviceAuth::authenticate(QString) { co_return false; }

std::unique_ptr<DeviceAuthService> makeSystemDeviceAuth() { return std::make_unique<UnavailableDeviceAuth>(); }

}  // namespace nuv::platform
