#pragma once
// Two small orderings for coroutines on the UI thread.
//
// SerialChain: operations run one after another in the order in which they
// were started, whoever starts them; a failed operation does not hold up the
// next one.
//
//   QCoro::Task<> Journal::upsert(Record r) {
//       auto turn = co_await chain_.enter();    // waits for every earlier turn
//       ...                                      // read, change, write
//   }                                            // the next turn starts here
//
// SingleFlight: at most one run of an operation at a time; a caller that
// arrives while one runs joins it and gets its outcome (its error included)
// instead of starting a second one.
//
//   std::function<QCoro::Task<>()> write = [this]() -> QCoro::Task<> { ... one journal write ... };
//   co_await flight_.run(std::move(write));   // a local: g++ 12 destroys a temporary made
//                                             // inside co_await twice

#include "platform/async_event.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace nuv::predictions {

class SerialChain {
public:
    // One place in the chain; the next place starts when it is destroyed.
    class Turn {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<platform::AsyncEvent> done) : done_(std::move(done)) {}
        Turn(Turn&& other) noexcept = default;
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        std::shared_ptr<platform::AsyncEvent> done_;
    };

    // Takes the next place at once (so places follow call order) and
    // completes when every earlier turn has ended.
    QCoro::Task<Turn> enter();

    // No turn is waiting or running.
    bool idle() const { return !tail_ || tail_->fired(); }

private:
    std::shared_ptr<platform::AsyncEvent> tail_;
};

class SingleFlight {
public:
    // Runs the operation, or joins the run in flight. The operation is kept
    // alive until it completes.
    QCoro::Task<> run(std::function<QCoro::Task<>()> operation);

    bool inFlight() const { return current_ != nullptr; }

private:
    struct Flight {
        std::shared_ptr<platform::AsyncEvent> done = std::make_shared<platform::AsyncEvent>();
        std::exception_ptr error;
    };
    std::shared_ptr<Flight> current_;
};

}  // namespace nuv::predictions
