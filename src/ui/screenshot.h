#pragma once

#include <QString>

#include <chrono>

class QQuickWindow;

namespace nuv::ui {

// Saves a PNG of the window after `settle` (animations done, images loaded).
// `done` receives whether the file was written. Used by --screenshot.
void scheduleScreenshot(QQuickWindow& window, QString path, std::chrono::milliseconds settle,
                        void (*done)(bool written) = nullptr);

}  // namespace nuv::ui
