#pragma once
// Drives a QCoro task to completion from synchronous test code. QCoro 0.8 has
// no waitFor(), and its tasks start eagerly, so a small wrapper coroutine
// stores the outcome and quits a local event loop. The outcome lives in shared
// state, so a task that outlives a time-out never writes into a dead frame.

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace nuv::test {

namespace detail {

template <typename T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool finished = false;
    QPointer<QEventLoop> loop;
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
    if (outcome->loop) outcome->loop->quit();
}

}  // namespace detail

// Runs the task on the event loop; rethrows its exception; throws
// std::runtime_error("task timed out") when it does not finish in time.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto outcome = std::make_shared<detail::Outcome<T>>();
    QEventLoop loop;
    outcome->loop = &loop;
    detail::drive<T>(std::move(task), outcome);
    if (!outcome->finished) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    outcome->loop = nullptr;
    if (!outcome->finished) throw std::runtime_error("task timed out");
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

// The text of the E that the task fails with; "no error" when it succeeds
// (any other failure escapes).
template <typename E, typename T>
std::string failureText(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

// Spins the event loop for the given time (lets queued events and timers run).
inline void spinFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins the event loop until the condition holds; false when it still does
// not after `limit`. The limit is generous: a busy machine is slow, not wrong.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        spinFor(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace nuv::test
