#pragma once
// Small helpers shared by the shell and PIN screen tests.

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace nuv::test {

// Starts a task and keeps its outcome, for flows that wait on a dialog the
// test answers later:
//   auto result = started(flow.authenticateWalletForSensitiveAction(*screen, "why"));
//   ... answer the dialog, spin ...
//   ASSERT_TRUE(result->done());
template <typename T>
struct Started {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    bool done() const { return finished; }
};

namespace detail {
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<Started<T>> out) {
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}
}  // namespace detail

template <typename T>
std::shared_ptr<Started<T>> started(QCoro::Task<T> task) {
    auto out = std::make_shared<Started<T>>();
    detail::keep<T>(std::move(task), out);
    return out;
}

}  // namespace nuv::test

