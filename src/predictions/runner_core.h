#pragma once
// What the runner's submissions and its chain recovery share. Internal to
// runner.cpp and recovery.cpp.

#include "platform/bounded_wait.h"
#include "predictions/runner.h"

#include <QCoro/QCoroTask>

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
    std::optional<T> value = co_await platform::waitAtMost(std::move(task), clock, remaining(clock, deadline));
    if (!value) throw ConfirmationDeadlineError();
    co_return std::move(*value);
}

}  // namespace detail

}  // namespace nuv::predictions
