#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <vector>


namespace nuv::ui {

// Post-frame callbacks: work that must wait until the screen has been drawn
// once (a connection started after the first frame, a push at the end of the
// next frame).
class FrameScheduler {
public:
    virtual ~FrameScheduler() = default;
    // Runs the callback once, after the next frame has been drawn, unless the
    // context object is gone by then.
    virtual void afterNextFrame(QObject* context, std::function<void()> callback) = 0;
};

// Frames of a QQuickWindow. A window that is not exposed draws no frames, so
// there the callbacks run on the next turn of the event loop instead of
// waiting for a frame that may never come.
class QuickFrameScheduler final : public QObject, public FrameScheduler {
    Q_OBJECT
public:
    explicit QuickFrameScheduler(QObject* parent = nullptr);
    void setWindow(QQuickWindow* window);

    void afterNextFrame(QObject* context, std::function<void()> callback) override;

private:
    struct Pending {
        QPointer<QObject> context;
        std::function<void()> callback;
        // Set when a frame begins after the callback was added, so that a
        // swap of an earlier frame does not run it.
        bool armed = false;
    };
    void arm();
    void runArmed();
    void runAll();
    void run(bool armedOnly);

    QPointer<QQuickWindow> window_;
    std::vector<Pending> pending_;
    bool scheduled_ = false;
};

}  // namespace nuv::ui
