/*
 * Plain calls and subscribe calls both go through start(), which records the call, takes its reply
 * and files an entry in pending_ under a fresh key, with a completion that the calling coroutine
 * awaits. The entry is settled by whichever comes first: its reply timer through deliver(), its
 * time-out alarm, or setState() going to disconnected. The winner removes the entry before
 * settling it, and the timer and alarm paths look the key up again and do nothing when it is gone.
 * Subscriptions are held weakly, so they live only as long as someone else keeps them.
 */
#include "support/fake_rpc_client.h"

#include "rpc/rpc_checks.h"

#include <algorithm>
#include <stdexcept>

namespace nuv::test {

using rpc::Json;

FakeReply FakeReply::result(Json value) {
    FakeReply reply;
    reply.kind = Kind::result;
    reply.value = std::move(value);
    return reply;
}

FakeReply FakeReply::error(std::int64_t code, std::string message, Json data) {
    FakeReply reply;
    reply.kind = Kind::error;
    reply.errorObject = {code, std::move(message), std::move(data)};
    return reply;
}

FakeReply FakeReply::never() {
    FakeReply reply;
    reply.kind = Kind::never;
    return reply;
}

FakeReply FakeReply::fail(std::exception_ptr error) {
    FakeReply reply;
    reply.kind = Kind::fail;
    reply.failure = std::move(error);
    return reply;
}

FakeReply FakeReply::subscription(Json id, std::vector<Json> early) {
    FakeReply reply = result(std::move(id));
    reply.early = std::move(early);
    return reply;
}

// Callable only on a temporary or a moved reply, as in FakeReply::result(x).after(50ms), so the
// reply is moved along rather than copied.
FakeReply FakeReply::after(std::chrono::milliseconds delay) && {
    this->delay = delay;
    return std::move(*this);
}

FakeRpcClient::FakeRpcClient(QObject* parent) : FakeRpcClient(platform::SystemClock::instance(), parent) {}

FakeRpcClient::FakeRpcClient(AlarmSource& alarms, QObject* parent) : RpcClient(alarms, parent) {}

FakeRpcClient::~FakeRpcClient() {
    for (auto& [key, weak] : subscriptions_) {
        if (auto subscription = weak.lock()) finishSubscription(*subscription);
    }
}

void FakeRpcClient::script(const std::string& method, FakeReply reply) {
    scripted_[method].push_back(std::move(reply));
}

// A second callback for the same method replaces the first, whereas script() queues its replies.
void FakeRpcClient::scriptAlways(const std::string& method, std::function<FakeReply(const Json&)> answer) {
    always_[method] = std::move(answer);
}

std::vector<FakeRpcClient::Call> FakeRpcClient::callsOf(const std::string& method) const {
    std::vector<Call> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [&](const Call& call) { return call.method == method; });
    return out;
}

std::vector<FakeRpcClient::Call> FakeRpcClient::pendingCalls() const {
    std::vector<Call> out;
    for (const auto& [key, entry] : pending_) out.push_back(entry.call);
    return out;
}

std::vector<std::string> FakeRpcClient::methods() const {
    std::vector<std::string> out;
    for (const auto& call : calls_) out.push_back(call.method);
    return out;
}

// Null both for an id that was never made and for one whose last owner has let it go. The id must
// dump to the same text that deliver() stored it under.
std::shared_ptr<rpc::Subscription> FakeRpcClient::subscription(const Json& id) const {
    auto it = subscriptions_.find(rpc::dumpRpcJsonLenient(id));
    return it == subscriptions_.end() ? nullptr : it->second.lock();
}

void FakeRpcClient::notify(const Json& subscriptionId, Json result) {
    if (auto sub = subscription(subscriptionId)) deliverNotification(*sub, std::move(result));
}

// Setting the current state again does nothing and emits nothing, so the first reason for a
// disconnect is kept.
void FakeRpcClient::setState(ConnectionState state, rpc::ConnectionEnd end) {
    if (state == state_) return;
    state_ = state;
    if (state == ConnectionState::disconnected) {
        end_ = end;
        // The map is emptied before any call fails, so whatever fail() sets off cannot change the
        // map being walked. The timers and alarms go with the local map at the end of the block.
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& [key, entry] : pending) {
            entry.completion->fail(std::make_exception_ptr(
                rpc::RpcConnectionError(rpc::RpcConnectionError::Kind::closed, entry.method, end)));
        }
        for (auto& [key, weak] : subscriptions_) {
            if (auto subscription = weak.lock()) finishSubscription(*subscription);
        }
    }
    // Emitted last, so listeners already see the new end reason and none of the old calls waiting.
    Q_EMIT stateChanged(state_);
}

QCoro::Task<> FakeRpcClient::disconnectFromNode() {
    // Counts every request, even one made while already disconnected.
    ++disconnectCount_;
    setState(ConnectionState::disconnected, {"disconnected by the client", "the wallet closed the connection"});
    co_return;
}

// Queued replies come first, then the callback, then the built-in answer for unsubscribing. With
// one queued reply and a callback, the first call gets the queued reply and the second gets the
// callback's.
FakeReply FakeRpcClient::takeReply(const std::string& method, const Json& params) {
    if (auto it = scripted_.find(method); it != scripted_.end() && !it->second.empty()) {
        FakeReply reply = std::move(it->second.front());
        it->second.pop_front();
        return reply;
    }
    if (auto it = always_.find(method); it != always_.end()) return it->second(params);
    if (std::find(unsubscribeMethods_.begin(), unsubscribeMethods_.end(), method) != unsubscribeMethods_.end()) {
        return FakeReply::result(true);
    }
    throw std::logic_error("FakeRpcClient: no reply scripted for " + method);
}

std::shared_ptr<rpc::detail::Completion<FakeRpcClient::Answer>> FakeRpcClient::start(
    std::string method, Json params, rpc::Timeout timeout, std::optional<rpc::SubscriptionMethods> subscription) {
    // Recorded before anything can throw, so calls() also shows calls refused for being
    // disconnected or having no reply.
    calls_.push_back({method, params, timeout});
    if (state_ != ConnectionState::connected) {
        throw rpc::RpcConnectionError(rpc::RpcConnectionError::Kind::notOpen, method,
                                      end_.value_or(rpc::ConnectionEnd{"the fake client is not connected", ""}));
    }
    // Taken before the entry exists: a throw leaves nothing waiting, and a callback that reads
    // pendingCount() does not count the call it is answering.
    FakeReply reply = takeReply(method, params);
    const std::uint64_t key = nextKey_++;
    // The reference stays valid because a std::map does not move its elements.
    Pending& pending = pending_[key];
    pending.call = calls_.back();
    pending.method = method;
    pending.completion = std::make_shared<rpc::detail::Completion<Answer>>();
    auto completion = pending.completion;
    if (timeout) {
        // Handled on a later turn, where the alarm may go with its entry.
        pending.timeoutAlarm = alarms().alarm(*timeout, [this, key, method, t = *timeout] {
            QMetaObject::invokeMethod(
                this,
                [this, key, method, t] {
                    // The reply or a disconnect may have settled the call between the alarm and
                    // this turn; then the key is gone and the time-out is dropped.
                    auto it = pending_.find(key);
                    if (it == pending_.end()) return;
                    auto waiting = it->second.completion;
                    pending_.erase(it);
                    waiting->fail(std::make_exception_ptr(rpc::RpcTimeoutError(method, t)));
                },
                Qt::QueuedConnection);
        });
    }
    if (reply.kind != FakeReply::Kind::never) {
        pending.replyTimer = std::make_unique<QTimer>();
        pending.replyTimer->setSingleShot(true);
        // Copied out because the reply is moved into the handler before the timer starts.
        const auto delay = reply.delay;
        QObject::connect(pending.replyTimer.get(), &QTimer::timeout, this,
                         [this, key, reply = std::move(reply), subscription]() mutable {
                             deliver(key, std::move(reply), std::move(subscription));
                         });
        // Even a delay of zero fires from the event loop, so start() has returned its completion
        // before the answer arrives.
        pending.replyTimer->start(delay);
    }
    return completion;
}

void FakeRpcClient::deliver(std::uint64_t key, FakeReply reply, std::optional<rpc::SubscriptionMethods> subscription) {
    auto it = pending_.find(key);
    if (it == pending_.end()) return;
    auto completion = it->second.completion;
    // The timers belong to the entry; let it go after this handler returns.
    it->second.replyTimer.release()->deleteLater();
    // This also drops the time-out alarm, and the call no longer counts as waiting when its
    // completion is settled.
    pending_.erase(it);

    if (reply.kind == FakeReply::Kind::fail) {
        completion->fail(reply.failure);
        return;
    }
    Answer answer;
    if (reply.kind == FakeReply::Kind::error) {
        answer.response.error = reply.errorObject;
    } else {
        answer.response.result = reply.value;
    }
    // Only a string or integer result makes a subscription. Any other result, such as null, leaves
    // it unset, and subscribeImpl() then throws for an invalid response.
    if (subscription && reply.kind == FakeReply::Kind::result &&
        (reply.value.is_string() || reply.value.is_number_integer())) {
        auto made = makeSubscription(*subscription, reply.value);
        subscriptions_[rpc::dumpRpcJsonLenient(reply.value)] = made;
        unsubscribeMethods_.push_back(subscription->unsubscribe);
        // The local pointer keeps the new subscription alive here, since the map holds it only
        // weakly.
        for (auto& note : reply.early) deliverNotification(*made, std::move(note));
        answer.subscription = std::move(made);
    }
    completion->complete(std::move(answer));
}

// An error reply is returned inside the response; only transport failures, time-outs and missing
// scripts throw. subscribeImpl() throws for an error reply too.
QCoro::Task<rpc::RpcResponse> FakeRpcClient::callImpl(std::string method, Json params, rpc::Timeout timeout) {
    auto completion = start(std::move(method), std::move(params), timeout, std::nullopt);
    Answer answer = co_await rpc::detail::Completion<Answer>::wait(completion);
    co_return std::move(answer.response);
}

QCoro::Task<std::shared_ptr<rpc::Subscription>> FakeRpcClient::subscribeImpl(rpc::SubscriptionMethods methods,
                                                                             Json params, rpc::Timeout timeout) {
    // Copied first because methods is moved into start() in the same call, and the name is needed
    // again below.
    const std::string subscribeMethod = methods.subscribe;
    auto completion = start(subscribeMethod, std::move(params), timeout, std::move(methods));
    Answer answer = co_await rpc::detail::Completion<Answer>::wait(completion);
    if (answer.response.error) throw rpc::RpcError(*std::move(answer.response.error));
    if (!answer.subscription) throw rpc::invalidRpcResponse(subscribeMethod);
    co_return std::move(answer.subscription);
}

}  // namespace nuv::test
