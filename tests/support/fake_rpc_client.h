#pragma once
// A scripted, recording RpcClient for tests of everything that talks to the
// node. Every call (method, params, time-out) is recorded; answers come from
// a script per method, used in the order given, or from a callback. Answers
// are delivered from the event loop (never inside the call), so several
// requests can be in flight at once as with the real client.
//
//   FakeRpcClient rpc;                                  // starts connected
//   rpc.script("system_chain", FakeReply::result("Nuv"));
//   rpc.script("chain_getHeader", FakeReply::error(-32000, "boom"));
//   rpc.script("state_getMetadata", FakeReply::never());   // until its time-out
//   rpc.scriptAlways("state_getStorage", [](const Json& params) { return FakeReply::result(nullptr); });
//   rpc.script("author_submitAndWatchExtrinsic",
//              FakeReply::subscription("sub-1", {"ready"}));  // "ready" comes before the answer
//   rpc.notify("sub-1", Json{{"finalized", "0xabc"}});
//
// A method without a reply fails the call with std::logic_error naming it,
// except the unsubscribe method of a subscription this fake made, which
// answers true unless scripted otherwise.

#include "platform/clock.h"
#include "rpc/completion.h"
#include "rpc/rpc_client.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nuv::test {

struct FakeReply {
    enum class Kind { result, error, never, fail };

    static FakeReply result(rpc::Json value);
    static FakeReply error(std::int64_t code, std::string message, rpc::Json data = nullptr);
    // No answer: the call waits for its time-out (RpcTimeoutError), for a
    // disconnect (RpcConnectionError), or forever.
    static FakeReply never();
    // A transport failure thrown from the call, e.g. an RpcConnectionError.
    static FakeReply fail(std::exception_ptr error);
    // For a subscribe method: answers with the id; the early notifications are
    // queued on the subscription before the answer is handled.
    static FakeReply subscription(rpc::Json id, std::vector<rpc::Json> early = {});

    // Delivers the reply this much later (a time-out shorter than that wins).
    FakeReply after(std::chrono::milliseconds delay) &&;

    Kind kind = Kind::result;
    rpc::Json value;
    rpc::RpcErrorObject errorObject;
    std::exception_ptr failure;
    std::vector<rpc::Json> early;
    std::chrono::milliseconds delay{0};
};

class FakeRpcClient : public rpc::RpcClient {
public:
    struct Call {
        std::string method;
        rpc::Json params;
        rpc::Timeout timeout;
    };

    // Time-outs run on the clock given (the system's by default), as the real
    // client's do; scripted delays of replies on timers of their own.
    explicit FakeRpcClient(QObject* parent = nullptr);
    explicit FakeRpcClient(AlarmSource& alarms, QObject* parent = nullptr);
    ~FakeRpcClient() override;

    void script(const std::string& method, FakeReply reply);
    // Answers every call of the method that no queued reply covers.
    void scriptAlways(const std::string& method, std::function<FakeReply(const rpc::Json& params)> answer);

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(const std::string& method) const;
    std::vector<std::string> methods() const;
    // Calls still waiting for their reply.
    std::size_t pendingCount() const { return pending_.size(); }
    // Those calls themselves, oldest first.
    std::vector<Call> pendingCalls() const;

    // A subscription this fake made, by id; null when none.
    std::shared_ptr<rpc::Subscription> subscription(const rpc::Json& id) const;
    // Delivers a notification's result to an active subscription.
    void notify(const rpc::Json& subscriptionId, rpc::Json result);

    ConnectionState state() const override { return state_; }
    std::optional<rpc::ConnectionEnd> connectionEnd() const override { return end_; }
    // Emits stateChanged; disconnected fails every waiting call and ends every
    // subscription, as a closed socket does, for the reason given.
    void setState(ConnectionState state,
                  rpc::ConnectionEnd end = {"the fake node closed the connection", "the node closed the connection"});
    QCoro::Task<> disconnectFromNode() override;
    int disconnectCount() const { return disconnectCount_; }

protected:
    QCoro::Task<rpc::RpcResponse> callImpl(std::string method, rpc::Json params, rpc::Timeout timeout) override;
    QCoro::Task<std::shared_ptr<rpc::Subscription>> subscribeImpl(rpc::SubscriptionMethods methods,
                                                                   rpc::Json params,
                                                                   rpc::Timeout timeout) override;
    void subscriptionClosed(const rpc::Subscription&) override {}

private:
    struct Answer {
        rpc::RpcResponse response;
        std::shared_ptr<rpc::Subscription> subscription;
    };
    struct Pending {
        Call call;
        std::string method;
        std::shared_ptr<rpc::detail::Completion<Answer>> completion;
        std::unique_ptr<QTimer> replyTimer;
        std::unique_ptr<Alarm> timeoutAlarm;
    };

    std::shared_ptr<rpc::detail::Completion<Answer>> start(std::string method, rpc::Json params,
                                                           rpc::Timeout timeout,
                                                           std::optional<rpc::SubscriptionMethods> subscription);
    FakeReply takeReply(const std::string& method, const rpc::Json& params);
    void deliver(std::uint64_t key, FakeReply reply, std::optional<rpc::SubscriptionMethods> subscription);

    ConnectionState state_ = ConnectionState::connected;
    std::optional<rpc::ConnectionEnd> end_;
    int disconnectCount_ = 0;
    std::vector<Call> calls_;
    std::map<std::string, std::deque<FakeReply>> scripted_;
    std::map<std::string, std::function<FakeReply(const rpc::Json&)>> always_;
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t nextKey_ = 1;
    std::map<std::string, std::weak_ptr<rpc::Subscription>> subscriptions_;
    std::vector<std::string> unsubscribeMethods_;
};

}  // namespace nuv::test
