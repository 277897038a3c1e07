#pragma once
// What the runner's submissions and its chain recovery share. Internal to
// runner.cpp and recovery.cpp.

#include "platform/async_event.h"
#include "predictions/runner.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace nuv::predictions {

struct Phase6bTransactionRunner::Core {
    std::shared_ptr<rpc::RpcClient> provider;
    std::shared_ptr<const Nuv> api;
    Phase6bTransactionJournal journal;
    EngineState* engine = nullptr;
    platform::Clock* clock = nullptr;
    std::chrono::milliseconds confirmationTimeout{};
    DuplicateSubmissionGuard guard;

    // The bound of one node request: the time left to the deadline when there
    // is one (ConfirmationDeadlineError once it passed), else 20 s.
    rpc::Timeout requestTimeout(const std::optional<platform::WallTime>& deadline) const {
        if (deadline) return detail::remaining(*clock, *deadline);
        return kRequestTimeout;
    }
};

namespace detail {

QCoro::Task<ExtrinsicEvidence> evidenceAt(std::shared_ptr<Phase6bTransactionRunner::Core> core,
                                          std::string blockHash, std::string txHash,
                                          std::optional<Bytes> encodedExtrinsic,
                                          std::optional<platform::WallTime> deadline);

// Runs the task, but waits for it no longer than the time left to the
// deadline: ConfirmationDeadlineError then (the task goes on unobserved).
template <typename T>
QCoro::Task<T> withinDeadline(QCoro::Task<T> task, platform::Clock& clock, platform::WallTime deadline) {
    struct Race {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::shared_ptr<platform::AsyncEvent> wake = std::make_shared<platform::AsyncEvent>();
    };
    const std::chrono::milliseconds left = remaining(clock, deadline);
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
    // Dropped when this wait ends, whichever way.
    const std::unique_ptr<platform::Alarm> alarm = clock.alarm(left, [wake = race->wake] { wake->fire(); });
    co_await race->wake->wait();
    if (!race->done) throw ConfirmationDeadlineError();
    if (race->error) std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

}  // namespace detail

}  // namespace nuv::predictions
