#pragma once
// A one-shot result that one coroutine awaits. The waiter is resumed from the
// event loop, never inside the call that completes it, so a coroutine never
// runs inside a socket's signal handler (where deleting the client would pull
// the socket from under its own emit).

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace nuv::rpc::detail {

// Resumes the handle on the next turn of the event loop.
void postResume(std::coroutine_handle<> handle);

template <typename T>
class Completion {
public:
    bool done() const { return value_.has_value() || error_ != nullptr; }

    void complete(T value) {
        if (done()) return;
        value_.emplace(std::move(value));
        wake();
    }

    void fail(std::exception_ptr error) {
        if (done()) return;
        error_ = std::move(error);
        wake();
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Completion> completion) : completion_(std::move(completion)) {}
        bool await_ready() const noexcept { return completion_->done(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { completion_->waiter_ = handle; }
        T await_resume() {
            if (completion_->error_) std::rethrow_exception(completion_->error_);
            return std::move(*completion_->value_);
        }

    private:
        std::shared_ptr<Completion> completion_;
    };

    // co_await Completion<T>::wait(shared) — the awaiter keeps it alive.
    static Awaiter wait(std::shared_ptr<Completion> completion) { return Awaiter(std::move(completion)); }

private:
    void wake() {
        if (waiter_) postResume(std::exchange(waiter_, nullptr));
    }

    std::optional<T> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};

}  // namespace nuv::rpc::detail
