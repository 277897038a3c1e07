#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace nuv::platform {

// The texts of the QR codes found in the image, in the decoder's order, as
// the codes hold them (nothing trimmed). Other kinds of barcode are ignored;
// an image without a readable code gives an empty list.
std::vector<std::string> decodeQrCodes(const QImage& image);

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

// The device's camera: the back camera (else the system's default one),
// whose frames are decoded a few times a second.
class QrCameraScanner : public QrCodeScanner {
    Q_OBJECT
public:
    explicit QrCameraScanner(QObject* parent = nullptr);
    ~QrCameraScanner() override;

    // Whether the device has any camera.
    static bool hasCamera();

    bool start() override;
    void stop() override;
    bool isActive() const override { return camera_ != nullptr; }
    void setVideoOutput(QObject* output) override;
    QString errorText() const override { return error_; }

private:
    void onFrame(const QVideoFrame& frame);

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    QPointer<QVideoSink> sink_;
    QMetaObject::Connection frameConnection_;
    QElapsedTimer sinceDecode_;
    QString error_;
};

}  // namespace nuv::platform
