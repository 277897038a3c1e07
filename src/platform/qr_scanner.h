#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace nuv::platform {

// A camera QR-code scanner: previews into the view it is given and reports,
// for every frame with at least one code, the codes' raw texts. The program
// uses QrCameraScanner; screen tests use a fake.
class QrCodeScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the camera; false when there is none.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // Where the preview goes: a QML VideoOutput item or a QVideoSink. Its
    // frames are the ones decoded.
    virtual void setVideoOutput(QObject* output) = 0;

    // The camera's last error, empty when none.
    virtual QString errorText() const = 0;

signals:
    void detected(QStringList rawValues);
    void errorChanged();
};

class CameraBackend;

// The device's camera, from the camera module that the first start() loads;
// without that module (or a camera) start() is false.
class QrCameraScanner : public QrCodeScanner {
    Q_OBJECT
public:
    explicit QrCameraScanner(QObject* parent = nullptr);
    ~QrCameraScanner() override;

    bool start() override;
    void stop() override;
    bool isActive() const override;
    void setVideoOutput(QObject* output) override;
    QString errorText() const override;

private:
    std::unique_ptr<CameraBackend> backend_;
    QPointer<QObject> pendingOutput_;
};

}  // namespace nuv::platform
