/*
 * The common front of RPC clients: it checks params, refuses spent time-outs and logs transport
 * failures, and leaves the sending to callImpl and subscribeImpl. A subscription queues what
 * deliver brings; a zero-delay timer then runs flush, which feeds the listener, wakes coroutines
 * waiting in next and emits the signals. An end on the client's side comes through finish, one on
 * the caller's side through endHere, which also tells the client.
 */
#include "rpc/rpc_client.h"

#include "base/diagnostics.h"
#include "base/errors.h"
#include "rpc/completion.h"
#include "rpc/rpc_checks.h"

#include <QTimer>

namespace nuv::rpc {

using namespace std::chrono_literals;

namespace {

// Each request the node left unanswered, for the diagnostics log: what the
// user reads says what the wallet was doing, this line which request it was
// and the client's reason.
void logTransportFailure(const RpcTransportError& failure) { diagnosticsLine(std::string("RPC: ") + failure.what()); }

}  // namespace

Json normalizedParams(Json params) {
    if (params.is_null()) return Json::array();
    if (!params.is_array()) throw ArgumentError("RPC params must be a JSON array.");
    return params;
}

// ---- Subscription ----------------------------------------------------------

Subscription::Subscription(RpcClient* owner, AlarmSource& alarms, SubscriptionMethods methods, Json id)
    : owner_(owner), alarms_(alarms), methods_(std::move(methods)), id_(std::move(id)) {}

Subscription::~Subscription() {
    // The object is still whole here, so cancel can pass it to the client. The flush that cancel
    // schedules never runs, as the timer dies with its receiver; hence the waiters are completed
    // by hand below.
    if (active_) cancel();
    // Waiters resume from the event loop and find nothing.
    for (auto& waiter : waiters_) waiter->complete(true);
}

void Subscription::deliver(Json result) {
    if (!active_) return;
    queue_.push_back(std::move(result));
    scheduleFlush();
}

void Subscription::finish() {
    if (!active_) return;
    // The queue is kept: next and a listener still get what arrived before the end.
    active_ = false;
    scheduleFlush();
}

void Subscription::endHere() {
    if (!active_) return;
    // Cleared before the client is told, so a call back into finish or endHere does nothing.
    active_ = false;
    if (owner_) owner_->subscriptionClosed(*this);
    scheduleFlush();
}

void Subscription::scheduleFlush() {
    // Three deliveries in one turn of the event loop share one flush.
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QTimer::singleShot(0, this, &Subscription::flush);
}

void Subscription::flush() {
    QPointer<Subscription> self(this);
    // Cleared before the listener runs, so that whatever it delivers or ends can schedule another
    // flush.
    flushScheduled_ = false;
    // A listener may end the subscription or drop the last owner of it.
    while (listener_ && !queue_.empty()) {
        Json next = std::move(queue_.front());
        queue_.pop_front();
        // The copy keeps the callable alive if the listener replaces itself through setListener
        // while it runs.
        auto listener = listener_;
        listener(next);
        if (!self) return;
    }
    wakeWaiters();
    Q_EMIT changed();
    // Flush can run again after the end, for example when setListener finds items still queued;
    // the flag keeps the signal to one emission.
    if (!active_ && !endedEmitted_) {
        endedEmitted_ = true;
        Q_EMIT ended();
    }
}

void Subscription::wakeWaiters() {
    // The list is taken whole, so a waiter added later belongs to the next wake-up. Waking
    // promises no item: with one item and two waiters, the second finds the queue empty and waits
    // again.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto& waiter : waiters) waiter->complete(true);
}

std::optional<Json> Subscription::takeNext() {
    if (queue_.empty()) return std::nullopt;
    Json next = std::move(queue_.front());
    queue_.pop_front();
    return next;
}

QCoro::Task<std::optional<Json>> Subscription::next(Timeout timeout) {
    QPointer<Subscription> self(this);
    // Copied now, because the failure after a wait names it when the subscription may be gone.
    const std::string method = methods_.notification;
    // One alarm for the whole wait, however often it is woken meanwhile.
    struct Wait {
        bool expired = false;
        std::shared_ptr<detail::Completion<bool>> waiter;
    };
    auto wait = std::make_shared<Wait>();
    std::unique_ptr<Alarm> alarm;
    if (timeout && *timeout > 0ms) {
        // The callback holds the state weakly, so an alarm firing after the wait is over touches
        // nothing.
        alarm = alarms_.alarm(*timeout, [weak = std::weak_ptr<Wait>(wait)] {
            if (auto w = weak.lock()) {
                w->expired = true;
                if (w->waiter) w->waiter->complete(false);
            }
        });
    }
    for (;;) {
        if (!self) co_return std::nullopt;
        if (auto item = takeNext()) co_return item;
        if (!active_) co_return std::nullopt;
        // Checked after the queue and the end, so a time-out of zero still returns a queued item
        // and throws only when there is none. The expired flag catches an alarm that fired after
        // the waiter had already been woken.
        if (timeout && (*timeout <= 0ms || wait->expired)) {
            RpcTimeoutError failure(method, *timeout);
            logTransportFailure(failure);
            throw failure;
        }
        auto waiter = std::make_shared<detail::Completion<bool>>();
        waiters_.push_back(waiter);
        wait->waiter = waiter;
        const bool woken = co_await detail::Completion<bool>::wait(waiter);
        // Only the alarm completes a waiter with false, so timeout holds a value here.
        if (!woken) {
            if (self) std::erase(waiters_, waiter);
            RpcTimeoutError failure(method, *timeout);
            logTransportFailure(failure);
            throw failure;
        }
    }
}

void Subscription::setListener(std::function<void(const Json&)> listener) {
    listener_ = std::move(listener);
    // Items queued before the listener was set would otherwise sit until the next delivery.
    if (listener_ && !queue_.empty()) scheduleFlush();
}

QCoro::Task<bool> Subscription::unsubscribe(Timeout timeout) {
    if (!active_) co_return false;
    QPointer<RpcClient> owner = owner_;
    const std::string method = methods_.unsubscribe;
    Json params = Json::array({id_});
    // Ending first means deliver drops notifications that arrive while the node is still
    // answering.
    endHere();
    if (!owner) co_return false;
    // From here on this subscription may be gone; only locals are used.
    Json result = co_await owner->request(method, std::move(params), timeout);
    co_return result.is_boolean() && result.get<bool>();
}

void Subscription::cancel() {
    if (!active_) return;
    QPointer<RpcClient> owner = owner_;
    const std::string method = methods_.unsubscribe;
    Json params = Json::array({id_});
    endHere();
    // The lambda takes its data as parameters, which live in the coroutine frame; captures would
    // die with the temporary lambda while the call is still suspended.
    if (owner) {
        // Eager task, dropped on purpose: the answer is not wanted.
        [](QPointer<RpcClient> client, std::string m, Json p) -> QCoro::Task<> {
            try {
                if (client) co_await client->call(std::move(m), std::move(p));
            } catch (...) {
            }
        }(owner, method, std::move(params));
    }
}

// ---- RpcClient -------------------------------------------------------------

RpcClient::RpcClient(AlarmSource& alarms, QObject* parent) : QObject(parent), alarms_(alarms) {}

RpcClient::~RpcClient() = default;

// Only locals after the first co_await in these: the client may be gone
// when they resume.
QCoro::Task<RpcResponse> RpcClient::call(std::string method, Json params, Timeout timeout) {
    params = normalizedParams(std::move(params));
    try {
        // Thrown inside the try so that a spent time-out is logged like one that ran out.
        if (timeout && *timeout <= 0ms) throw RpcTimeoutError(method, *timeout);
        co_return co_await callImpl(std::move(method), std::move(params), timeout);
    } catch (const RpcTransportError& failure) {
        logTransportFailure(failure);
        throw;
    }
}

QCoro::Task<Json> RpcClient::request(std::string method, Json params, Timeout timeout) {
    RpcResponse answer = co_await call(std::move(method), std::move(params), timeout);
    if (answer.error) throw RpcError(*std::move(answer.error));
    co_return std::move(answer.result);
}

QCoro::Task<std::shared_ptr<Subscription>> RpcClient::subscribe(SubscriptionMethods methods, Json params,
                                                                Timeout timeout) {
    params = normalizedParams(std::move(params));
    try {
        if (timeout && *timeout <= 0ms) throw RpcTimeoutError(methods.subscribe, *timeout);
        co_return co_await subscribeImpl(std::move(methods), std::move(params), timeout);
    } catch (const RpcTransportError& failure) {
        logTransportFailure(failure);
        throw;
    }
}

std::shared_ptr<Subscription> RpcClient::makeSubscription(SubscriptionMethods methods, Json id) {
    // The constructor is private and open to RpcClient as a friend; std::make_shared could not
    // reach it.
    return std::shared_ptr<Subscription>(new Subscription(this, alarms_, std::move(methods), std::move(id)));
}

// Friendship is not inherited, so derived clients reach the private deliver and finish through
// these two forwarders.
void RpcClient::deliverNotification(Subscription& subscription, Json result) {
    subscription.deliver(std::move(result));
}

void RpcClient::finishSubscription(Subscription& subscription) {
    subscription.finish();
}

}  // namespace nuv::rpc
