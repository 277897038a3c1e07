#pragma once
// A clock for tests: time moves only when the test advances it, and sleeps
// complete when the advanced time passes their deadline. set() moves the wall
// clock alone (someone changed the system time); advance() moves the wall and
// the monotonic time together (time passed).

#include "platform/clock.h"

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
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

    std::unique_ptr<platform::Alarm> alarm(std::chrono::milliseconds delay, std::function<void()> due) override {
        const std::uint64_t id = ++alarmsSet_;
        alarms_.push_back({now_ + std::chrono::duration_cast<std::chrono::microseconds>(delay), id, std::move(due)});
        return std::make_unique<FakeAlarm>(this, id);
    }

    void set(platform::WallTime t) { now_ = t; }

    // Moves time forward and resumes every sleep, and calls every alarm,
    // whose deadline has passed.
    void advance(std::chrono::microseconds by) {
        now_ += by;
        monotonic_ += by;
        std::vector<Pending> due;
        auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                           [&](const Pending& p) { return p.deadline > now_; });
        due.assign(split, pending_.end());
        pending_.erase(split, pending_.end());
        std::vector<SetAlarm> rung;
        auto ringing = std::stable_partition(alarms_.begin(), alarms_.end(),
                                             [&](const SetAlarm& a) { return a.deadline > now_; });
        rung.assign(std::make_move_iterator(ringing), std::make_move_iterator(alarms_.end()));
        alarms_.erase(ringing, alarms_.end());
        for (auto& p : due) p.handle.resume();
        for (auto& a : rung) a.due();
    }

    // Sleeps and alarms that have not come due (and, for alarms, were not dropped).
    std::size_t pendingSleeps() const { return pending_.size() + alarms_.size(); }

private:
    struct Pending {
        platform::WallTime deadline;
        std::coroutine_handle<> handle;
    };
    struct SetAlarm {
        platform::WallTime deadline;
        std::uint64_t id;
        std::function<void()> due;
    };
    class FakeAlarm : public platform::Alarm {
    public:
        FakeAlarm(FakeClock* clock, std::uint64_t id) : clock_(clock), id_(id) {}
        ~FakeAlarm() override {
            std::erase_if(clock_->alarms_, [&](const SetAlarm& a) { return a.id == id_; });
        }

    private:
        FakeClock* clock_;
        std::uint64_t id_;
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
    std::vector<SetAlarm> alarms_;
    std::uint64_t alarmsSet_ = 0;
};

}  // namespace nuv::test
