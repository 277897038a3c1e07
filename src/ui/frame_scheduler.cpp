#include "ui/frame_scheduler.h"

#include <QQuickWindow>
#include <QTimer>

#include <utility>

namespace nuv::ui {

QuickFrameScheduler::QuickFrameScheduler(QObject* parent) : QObject(parent) {}

void QuickFrameScheduler::setWindow(QQuickWindow* window) {
    if (window_) disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (!window) return;
    // afterAnimating starts a frame on this (the UI) thread; frameSwapped
    // comes from the render thread with the threaded render loop, so it is
    // queued onto this thread.
    connect(window, &QQuickWindow::afterAnimating, this, &QuickFrameScheduler::arm, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &QuickFrameScheduler::runArmed, Qt::QueuedConnection);
}

void QuickFrameScheduler::afterNextFrame(QObject* context, std::function<void()> callback) {
    pending_.push_back({context, std::move(callback)});
    if (window_ && window_->isExposed()) {
        window_->update();
    } else if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, &QuickFrameScheduler::runAll);
    }
}

void QuickFrameScheduler::arm() {
    for (auto& p : pending_) p.armed = true;
}

void QuickFrameScheduler::runArmed() { run(true); }

void QuickFrameScheduler::runAll() {
    scheduled_ = false;
    run(false);
}

void QuickFrameScheduler::run(bool armedOnly) {
    // Callbacks added while these run wait for a later frame.
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (auto& p : pending_) (armedOnly && !p.armed ? later : due).push_back(std::move(p));
    pending_ = std::move(later);
    for (auto& p : due) {
        if (p.context) p.callback();
    }
}

}  // namespace nuv::ui
