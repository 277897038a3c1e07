#pragma once
// A clock for tests: time moves only when the test advances it, and sleeps
// complete when the advanced time passes their deadline. set() moves the wall
// clock alone (someone changed the system time); advance() moves the wall and
// the monotonic time together (time passed).

#include "platform/clock.h"

#include <algorithm>
#include <coroutine>
#include <vector>

namespace nuv::test {

class FakeClock : public platform::Clock {
public:
    explicit FakeClock(platform::WallTime start = platform::WallTime(std::chrono::seconds(1'700'000'000)))
        : now_(start) {}

    platform::WallTime now() const override { return now_; }
    platform::MonotonicTime monotonicNow() const override { return monotonic_; }

    QCoro::Task<> sleep(std::chrono::milliseconds delay) override {
        co_await Sleeper{this, now_ + std::chrono::duration_cast<std::chrono::microseconds>(delay)};
    }

    void set(platform::WallTime t) { now_ = t; }

    // Moves time forward and resumes every sleep whose deadline has passed.
    void advance(std::chrono::microseconds by) {
        now_ += by;
        monotonic_ += by;
        std::vector<Pending> due;
        auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                           [&](const Pending& p) { return p.deadline > now_; });
        due.assign(split, pending_.end());
        pending_.erase(split, pending_.end());
        for (auto& p : due) p.handle.resume();
    }

    std::size_t pendingSleeps() const { return pending_.size(); }

private:
    struct Pending {
        platform::WallTime deadline;
        std::coroutine_handle<> handle;
    };
    struct Sleeper {
        FakeClock* clock;
        platform::WallTime deadline;
        bool await_ready() const noexcept { return deadline <= clock->now_; }
        void await_suspend(std::coroutine_handle<> h) { clock->pending_.push_back({deadline, h}); }
        void await_resume() const noexcept {}
    };

    platform::WallTime now_;
    platform::MonotonicTime monotonic_{std::chrono::hours(1)};
    std::vector<Pending> pending_;
};

}  // namespace nuv::test
