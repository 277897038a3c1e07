#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <vector>

namespace nuv::platform {

// A one-shot event that any number of coroutines can await. Waiters are
// resumed from the event loop after it fires, never inside fire(). Share it
// through a shared_ptr so that it outlives whoever fires it.
class AsyncEvent : public std::enable_shared_from_this<AsyncEvent> {
public:
    bool fired() const { return fired_; }

    void fire() {
        if (fired_) return;
        fired_ = true;
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto handle : waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    struct Awaiter {
        std::shared_ptr<AsyncEvent> event;
        bool await_ready() const noexcept { return event->fired_; }
        void await_suspend(std::coroutine_handle<> handle) { event->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{shared_from_this()}; }

private:
    bool fired_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace nuv::platform
