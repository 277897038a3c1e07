#pragma once
// The camera and the QR decoder live in a module of their own
// (libnuv_camera), loaded when a scanner screen first opens: the camera
// library and its audio and codec dependencies stay out of every start.
// Plain C++ on both sides, no Qt meta-objects across the boundary.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace nuv::platform {

class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setVideoOutput(QObject* output) = 0;
    virtual QString errorText() const = 0;

    // Set by the owner before start().
    std::function<void(const QStringList&)> onDetected;
    std::function<void()> onErrorChanged;
};

}  // namespace nuv::platform

// The module's one entry point.
extern "C" nuv::platform::CameraBackend* nuv_camera_make_backend();
