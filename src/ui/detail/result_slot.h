#pragma once
// A one-shot result that one coroutine awaits. The waiter is resumed on the
// next turn of the event loop, never inside the call that completes it, so a
// screen's continuation never runs in the middle of a stack change or inside
// a QML signal handler.

#include <QCoro/QCoroTask>
#include <QVariant>

#include <coroutine>
#include <memory>

namespace nuv::ui::detail {

class ResultSlot {
public:
    bool done() const { return done_; }
    // The first completion wins; later ones are ignored.
    void complete(QVariant value);

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<ResultSlot> slot) : slot_(std::move(slot)) {}
        bool await_ready() const noexcept { return slot_->done_; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { slot_->waiter_ = handle; }
        QVariant await_resume() const { return slot_->value_; }

    private:
        std::shared_ptr<ResultSlot> slot_;
    };

private:
    bool done_ = false;
    QVariant value_;
    std::coroutine_handle<> waiter_;
};

// A task that completes with the slot's value.
QCoro::Task<QVariant> awaitResult(std::shared_ptr<ResultSlot> slot);

}  // namespace nuv::ui::detail
