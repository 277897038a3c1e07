/*
 * Runs a camera backend that comes from a library loaded at run time. The first start() that finds
 * the library makes the backend, ties its callbacks to this object's signals and gives it the
 * remembered output; later calls go to that same backend. Until then stop() does nothing,
 * isActive() is false and errorText() is empty.
 */
#include "platform/qr_scanner.h"

#include "platform/camera/camera_backend.h"
#include "platform/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace nuv::platform {

namespace {

using MakeBackend = CameraBackend* (*)();

// The camera module, loaded once, on first use: beside the program, else
// where the build put it.
MakeBackend cameraModule(QString& error) {
    static MakeBackend make = nullptr;
    static QString loadError;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failure is remembered too: later calls return null without
        // searching the folders again.
        tried = true;
        QStringList places{QCoreApplication::applicationDirPath()};
#ifdef NUV_CAMERA_MODULE_DIR
        places.append(QStringLiteral(NUV_CAMERA_MODULE_DIR));
#endif
        for (const QString& place : places) {
            QLibrary module(QDir(place).filePath(QStringLiteral("nuv_camera")));
            if (module.load()) {
                make = reinterpret_cast<MakeBackend>(module.resolve("nuv_camera_make_backend"));
                // A library that loads but lacks the function does not end the search; the next
                // folder is tried.
                if (make) break;
            }
            loadError = module.errorString();
        }
        if (!make) debugLog("Camera support could not be loaded: " + loadError.toStdString());
    }
    error = loadError;
    return make;
}

}  // namespace

QrCameraScanner::QrCameraScanner(QObject* parent) : QrCodeScanner(parent) {}

QrCameraScanner::~QrCameraScanner() = default;

bool QrCameraScanner::start() {
    if (!backend_) {
        QString error;
        const MakeBackend make = cameraModule(error);
        if (!make) return false;
        backend_.reset(make());
        backend_->onDetected = [this](const QStringList& values) { emit detected(values); };
        backend_->onErrorChanged = [this] { emit errorChanged(); };
        if (pendingOutput_) backend_->setVideoOutput(pendingOutput_);
    }
    return backend_->start();
}

void QrCameraScanner::stop() {
    if (backend_) backend_->stop();
}

bool QrCameraScanner::isActive() const { return backend_ && backend_->isActive(); }

void QrCameraScanner::setVideoOutput(QObject* output) {
    // Kept even without a backend, so a view set before the first start() still reaches it. The
    // QPointer turns null if the view is destroyed meanwhile.
    pendingOutput_ = output;
    if (backend_) backend_->setVideoOutput(output);
}

QString QrCameraScanner::errorText() const { return backend_ ? backend_->errorText() : QString(); }

}  // namespace nuv::platform
