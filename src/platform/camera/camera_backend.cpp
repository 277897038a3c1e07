/*
 * Runs a camera through Qt Multimedia and reads QR codes from its frames with ZXing. Frames reach
 * onFrame through the video sink of whatever output the owner sets, so without an output that has
 * a sink nothing is decoded. onFrame thins them out, decodes on the calling thread and passes the
 * texts to onDetected. The capture session lives as long as the object, while the camera exists
 * only between start() and stop().
 */
#include "platform/camera/camera_backend.h"

#include "platform/camera/qr_decode.h"

#include <QCamera>
#include <QCameraDevice>  // before QMediaDevices: videoInputs() needs the complete type
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <ZXing/ReadBarcode.h>

#include <memory>

namespace nuv::platform {

std::vector<std::string> decodeQrCodes(const QImage& image) {
    std::vector<std::string> texts;
    if (image.isNull()) return texts;
    // One byte per pixel, as the Lum view expects. The view only points into this image, so gray
    // must outlive the decoding.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The row stride matters: QImage pads each line to 4 bytes.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) texts.push_back(result.text());
    }
    return texts;
}

namespace {

// Decoding every frame would keep the UI thread busy for nothing: a code
// held in front of the camera stays there for many frames.
constexpr qint64 kDecodeIntervalMs = 150;

// The back camera (else the system's default one), whose frames are decoded
// a few times a second.
class DeviceCamera final : public CameraBackend {
public:
    DeviceCamera() : session_(std::make_unique<QMediaCaptureSession>()) {}
    ~DeviceCamera() override {
        // Ends the capture and the frame callbacks while the members they use still exist.
        stop();
        QObject::disconnect(frameConnection_);
    }

    // False means there is no camera. True means only that one was asked to start; later failures
    // arrive through errorOccurred and onErrorChanged.
    bool start() override {
        if (camera_) return true;
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (devices.isEmpty()) return false;
        QCameraDevice chosen = QMediaDevices::defaultVideoInput();
        for (const QCameraDevice& device : devices) {
            if (device.position() == QCameraDevice::BackFace) {
                chosen = device;
                break;
            }
        }
        camera_ = std::make_unique<QCamera>(chosen);
        QObject::connect(camera_.get(), &QCamera::errorOccurred, session_.get(),
                         [this](QCamera::Error, const QString& text) {
                             error_ = text;
                             if (onErrorChanged) onErrorChanged();
                         });
        session_->setCamera(camera_.get());
        camera_->start();
        // An invalid timer lets the first frame after a start be decoded without waiting out the
        // interval.
        sinceDecode_.invalidate();
        return true;
    }

    void stop() override {
        if (!camera_) return;
        camera_->stop();
        // The session must let go of the camera before it is destroyed.
        session_->setCamera(nullptr);
        camera_.reset();
    }

    bool isActive() const override { return camera_ != nullptr; }

    void setVideoOutput(QObject* output) override {
        // Drops the previous sink's connection, so that frames from only one sink are handled.
        QObject::disconnect(frameConnection_);
        session_->setVideoOutput(output);
        sink_ = session_->videoSink();
        if (sink_) {
            frameConnection_ = QObject::connect(sink_.data(), &QVideoSink::videoFrameChanged, session_.get(),
                                                [this](const QVideoFrame& frame) { onFrame(frame); });
        }
    }

    QString errorText() const override { return error_; }

private:
    void onFrame(const QVideoFrame& frame) {
        // A frame may still arrive after stop(); it is ignored.
        if (!camera_ || !frame.isValid()) return;
        if (sinceDecode_.isValid() && sinceDecode_.elapsed() < kDecodeIntervalMs) return;
        // Started before decoding, so the interval includes the decoding time: if that takes 60
        // ms, the next attempt can come 90 ms later.
        sinceDecode_.start();
        const std::vector<std::string> texts = decodeQrCodes(frame.toImage());
        if (texts.empty() || !onDetected) return;
        QStringList values;
        for (const std::string& text : texts) values.append(QString::fromStdString(text));
        onDetected(values);
    }

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    QPointer<QVideoSink> sink_;
    QMetaObject::Connection frameConnection_;
    QElapsedTimer sinceDecode_;
    QString error_;
};

}  // namespace

}  // namespace nuv::platform

// The caller owns the returned object; nothing here keeps a pointer to it.
extern "C" Q_DECL_EXPORT nuv::platform::CameraBackend* nuv_camera_make_backend() {
    return new nuv::platform::DeviceCamera();
}
