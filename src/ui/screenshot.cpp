/*
 * Grabs the window once a single-shot timer fires, writes the image and reports the outcome
 * through the callback.
 */
#include "ui/screenshot.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

namespace nuv::ui {

void scheduleScreenshot(QQuickWindow& window, QString path, std::chrono::milliseconds settle, void (*done)(bool)) {
    QPointer<QQuickWindow> target(&window);
    // The window is the timer's context: if it is destroyed first, the shot is dropped and `done`
    // is not called.
    QTimer::singleShot(settle, &window, [target, path, done] {
        bool written = false;
        if (target) {
            const QImage image = target->grabWindow();
            // QImage::save does not create missing folders.
            QDir().mkpath(QFileInfo(path).absolutePath());
            written = !image.isNull() && image.save(path, "PNG");
        }
        if (!written) qWarning().noquote() << "Screenshot failed:" << path;
        if (done) done(written);
    });
}

}  // namespace nuv::ui
