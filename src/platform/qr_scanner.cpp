#include "platform/qr_scanner.h"

#include <QCamera>
#include <QCameraDevice>  // before QMediaDevices: videoInputs() needs the complete type
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <ZXing/ReadBarcode.h>

namespace nuv::platform {

namespace {

// Decoding every frame would keep the UI thread busy for nothing: a code
// held in front of the camera stays there for many frames.
constexpr qint64 kDecodeIntervalMs = 150;

}  // namespace

std::vector<std::string> decodeQrCodes(const QImage& image) {
    std::vector<std::string> texts;
    if (image.isNull()) return texts;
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

QrCameraScanner::QrCameraScanner(QObject* parent)
    : QrCodeScanner(parent), session_(std::make_unique<QMediaCaptureSession>()) {}

QrCameraScanner::~QrCameraScanner() {
    stop();
    QObject::disconnect(frameConnection_);
}

bool QrCameraScanner::hasCamera() { return !QMediaDevices::videoInputs().isEmpty(); }

bool QrCameraScanner::start() {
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
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        error_ = text;
        emit errorChanged();
    });
    session_->setCamera(camera_.get());
    camera_->start();
    sinceDecode_.invalidate();
    return true;
}

void QrCameraScanner::stop() {
    if (!camera_) return;
    camera_->stop();
    session_->setCamera(nullptr);
    camera_.reset();
}

void QrCameraScanner::setVideoOutput(QObject* output) {
    QObject::disconnect(frameConnection_);
    session_->setVideoOutput(output);
    sink_ = session_->videoSink();
    if (sink_) {
        frameConnection_ = connect(sink_.data(), &QVideoSink::videoFrameChanged, this,
                                   [this](const QVideoFrame& frame) { onFrame(frame); });
    }
}

void QrCameraScanner::onFrame(const QVideoFrame& frame) {
    if (!camera_ || !frame.isValid()) return;
    if (sinceDecode_.isValid() && sinceDecode_.elapsed() < kDecodeIntervalMs) return;
    sinceDecode_.start();
    const std::vector<std::string> texts = decodeQrCodes(frame.toImage());
    if (texts.empty()) return;
    QStringList values;
    for (const std::string& text : texts) values.append(QString::fromStdString(text));
    emit detected(values);
}

}  // namespace nuv::platform
