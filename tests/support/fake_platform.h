#pragma once
// Fakes of the platform services (clipboard, link opener, device
// authentication, lifecycle events, the camera QR scanner), for tests of the
// screens and flows that use them.

#include "base/errors.h"
#include "platform/app_lifecycle.h"
#include "platform/clipboard.h"
#include "platform/device_auth.h"
#include "platform/link_opener.h"
#include "platform/qr_scanner.h"

#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace nuv::test {

// A clipboard in memory. Writes and reads can be made to fail.
class FakeClipboard : public platform::Clipboard {
public:
    std::optional<QString> contents;
    int writes = 0;
    bool failWrites = false;
    bool failReads = false;

    QCoro::Task<> setText(QString text) override {
        if (failWrites) throw StateError("The clipboard is not available.");
        ++writes;
        contents = std::move(text);
        co_return;
    }

    QCoro::Task<std::optional<QString>> text() override {
        if (failReads) throw StateError("The clipboard is not available.");
        co_return std::optional<QString>(contents);
    }
};

// Records the links; answers with `result`.
class FakeLinkOpener : public platform::LinkOpener {
public:
    std::vector<QUrl> opened;
    bool result = true;

    QCoro::Task<bool> open(QUrl url) override {
        opened.push_back(std::move(url));
        co_return bool(result);
    }
};

// Device authentication as configured; records every prompt's reason.
// `fail` makes every call throw (a platform error).
class FakeDeviceAuth : public platform::DeviceAuthService {
public:
    bool biometrics = false;
    bool supported = false;
    std::vector<platform::BiometricKind> kinds;
    bool promptResult = false;
    bool fail = false;
    QStringList prompts;

    QCoro::Task<bool> canCheckBiometrics() override {
        check();
        co_return bool(biometrics);
    }
    QCoro::Task<bool> isDeviceSupported() override {
        check();
        co_return bool(supported);
    }
    QCoro::Task<std::vector<platform::BiometricKind>> availableBiometrics() override {
        check();
        co_return std::vector<platform::BiometricKind>(kinds);
    }
    QCoro::Task<bool> authenticate(QString reason) override {
        check();
        prompts.append(std::move(reason));
        co_return bool(promptResult);
    }

private:
    void check() const {
        if (fail) throw StateError("Device authentication failed.");
    }
};

// A QR scanner with or without a camera; the test shows it codes.
class FakeQrScanner : public platform::QrCodeScanner {
public:
    bool camera = true;
    bool active = false;
    QObject* output = nullptr;
    QString error;

    bool start() override {
        active = camera;
        return camera;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void setVideoOutput(QObject* view) override { output = view; }
    QString errorText() const override { return error; }

    // One frame with these codes' raw values.
    void show(const QStringList& rawValues) { emit detected(rawValues); }
    void fail(const QString& text) {
        error = text;
        emit errorChanged();
    }
};

// Sends whatever lifecycle event the test asks for (also the same twice).
class FakeAppLifecycleSource : public platform::AppLifecycleSource {
public:
    void send(platform::AppLifecycleEvent event) { emit lifecycleEvent(event); }
};

}  // namespace nuv::test
