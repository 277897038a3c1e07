#pragma once

#include "platform/async_event.h"
#include "platform/clock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace nuv::platform {

// Runs the task, but waits for it no longer than `limit`: nothing then (the
// task goes on unobserved; what it yields later is dropped). What it throws
// within the limit is thrown here. The timer goes with this wait, however it
// ends, so nothing of it outlives the outcome.
template <typename T>
QCoro::Task<std::optional<T>> waitAtMost(QCoro::Task<T> task, Clock& clock, std::chrono::milliseconds limit) {
    struct Race {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::shared_ptr<AsyncEvent> wake = std::make_shared<AsyncEvent>();
    };
    auto race = std::make_shared<Race>();
    [](QCoro::Task<T> work, std::shared_ptr<Race> r) -> QCoro::Task<> {
        try {
            r->value.emplace(co_await std::move(work));
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
        r->wake->fire();
    }(std::move(task), race);
    if (!race->done) {
        const std::unique_ptr<Alarm> alarm = clock.alarm(limit, [wake = race->wake] { wake->fire(); });
        co_await race->wake->wait();
    }
    if (!race->done) co_return std::nullopt;
    if (race->error) std::rethrow_exception(race->error);
    co_return std::move(race->value);
}

}  // namespace nuv::platform
