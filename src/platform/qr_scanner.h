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

// The camera QR-code scanner: the back camera (else the system's default
// one) previewed into a QML VideoOutput, whose frames are decoded a few times
// a second. Every frame with at least one code reports the codes' raw texts.
class QrCameraScanner : public QObject {
    Q_OBJECT
public:
    explicit QrCameraScanner(QObject* parent = nullptr);
    ~QrCameraScanner() override;

    // Whether the device has any camera.
    static bool hasCamera();

    // Opens the camera; false when there is none.
    bool start();
    void stop();
    bool isActive() const { return camera_ != nullptr; }

    // Where the preview goes: a QML VideoOutput item or a QVideoSink. Its
    // frames are the ones decoded.
    void setVideoOutput(QObject* output);

    // The camera's last error, empty when none.
    const QString& errorText() const { return error_; }

signals:
    void detected(QStringList rawValues);
    void errorChanged();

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
