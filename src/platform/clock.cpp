/*
 * Implements the real clock: readings cut to microseconds, and delays driven by QTimer, which need
 * a running event loop in the calling thread.
 */
#include "platform/clock.h"

#include <QCoroTimer>
#include <QTimer>

namespace nuv::platform {

MonotonicTime Clock::monotonicNow() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::steady_clock::now());
}

WallTime SystemClock::now() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds delay) {
    // Lives in the coroutine frame, so it survives the suspension.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

namespace {

// Owns its timer, so destroying the alarm before the timeout also cancels the call to due.
class TimerAlarm : public Alarm {
public:
    TimerAlarm(std::chrono::milliseconds delay, std::function<void()> due) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [due = std::move(due)] { due(); });
        timer_.start(delay);
    }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<Alarm> SystemClock::alarm(std::chrono::milliseconds delay, std::function<void()> due) {
    return std::make_unique<TimerAlarm>(delay, std::move(due));
}

SystemClock& SystemClock::instance() {
    // Created on first use; the language makes that initialisation thread-safe.
    static SystemClock clock;
    return clock;
}

}  // namespace nuv::platform
