/*
 * Links callers through shared events: a new turn waits on the event of the turn before it, and
 * callers that join a run share its event and its stored error.
 */
#include "predictions/serial_chain.h"

#include <utility>

namespace nuv::predictions {

SerialChain::Turn& SerialChain::Turn::operator=(Turn&& other) noexcept {
    if (this != &other) {
        // Ends the turn held so far, so the one queued behind it is not left waiting.
        if (done_) done_->fire();
        done_ = std::move(other.done_);
    }
    return *this;
}

SerialChain::Turn::~Turn() {
    if (done_) done_->fire();
}

QCoro::Task<SerialChain::Turn> SerialChain::enter() {
    auto previous = std::move(tail_);
    auto mine = std::make_shared<platform::AsyncEvent>();
    tail_ = mine;
    // Held before waiting, so a turn that is abandoned while it waits still
    // lets the chain go on.
    Turn turn(std::move(mine));
    if (previous && !previous->fired()) co_await previous->wait();
    co_return std::move(turn);
}

QCoro::Task<> SingleFlight::run(std::function<QCoro::Task<>()> operation) {
    if (auto joined = current_) {
        co_await joined->done->wait();
        if (joined->error) std::rethrow_exception(joined->error);
        co_return;
    }
    auto flight = std::make_shared<Flight>();
    current_ = flight;
    try {
        co_await operation();
    } catch (...) {
        flight->error = std::current_exception();
    }
    // Cleared before fire(), so a joined caller that resumes and calls run again starts a new run
    // instead of joining the finished one.
    if (current_ == flight) current_.reset();
    flight->done->fire();
    if (flight->error) std::rethrow_exception(flight->error);
}

}  // namespace nuv::predictions
