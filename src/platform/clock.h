#pragma once

#include "base/alarm.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace nuv::platform {

using WallTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;

using nuv::Alarm;

// Wall-clock time and one-shot delays, injectable so that lockouts, time-outs
// (the RPC client's among them) and delayed reloads are tested without
// waiting.
class Clock : public AlarmSource {
public:
    virtual ~Clock() = default;
    // Current UTC time, microsecond resolution.
    virtual WallTime now() const = 0;
    // A time that moves on with real time only, whatever is done to the wall
    // clock: for waits measured within one run. Meaningless across runs.
    virtual MonotonicTime monotonicNow() const;
    // Completes after the given delay on the event loop.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds delay) = 0;
    // Calls `due` from the event loop once the delay has passed, unless the
    // alarm was destroyed first: for a bound whose wait may end earlier (a
    // sleep would stay suspended, with its timer, until its time). The alarm
    // must not outlive the clock.
    std::unique_ptr<Alarm> alarm(std::chrono::milliseconds delay, std::function<void()> due) override = 0;
};

// The real clock: the system time and QTimer-based delays.
class SystemClock : public Clock {
public:
    WallTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    std::unique_ptr<Alarm> alarm(std::chrono::milliseconds delay, std::function<void()> due) override;

    // The one shared instance.
    static SystemClock& instance();
};

}  // namespace nuv::platform
