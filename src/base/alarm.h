#pragma once
// One-shot alarms for the bounds of waits in layers below the platform (the
// RPC client's time-outs). The program's clock (platform::Clock) sets them,
// so that every bound runs on one clock, which tests move by hand.

#include <chrono>
#include <functional>
#include <memory>

namespace nuv {

// A one-shot timer set by an AlarmSource. Destroying it before it is due
// cancels it, and nothing of it is left waiting.
class Alarm {
public:
    virtual ~Alarm() = default;
};

class AlarmSource {
public:
    virtual ~AlarmSource() = default;
    // Calls `due` from the event loop once the delay has passed, unless the
    // alarm was destroyed first. The alarm must not outlive its source.
    virtual std::unique_ptr<Alarm> alarm(std::chrono::milliseconds delay, std::function<void()> due) = 0;
};

}  // namespace nuv
