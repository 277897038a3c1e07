#pragma once
// The JSON-RPC client as the rest of the wallet sees it. JsonRpcClient is the
// real one (wss); tests use the recording fake in tests/support.
//
// Requests:
//   RpcResponse a = co_await client.call("state_getStorage", Json::array({key}), 20s);
//       error answers come back inside the answer (a.error); only transport
//       failures (RpcTimeoutError, RpcConnectionError) and RpcProtocolError throw.
//   Json r = co_await client.request("system_chain");
//       the same, but an error answer throws RpcError.
// A time-out of std::nullopt means none; a time-out of zero or less fails at
// once with RpcTimeoutError and sends nothing. Time-outs run on the client's
// alarm source (the program's clock), never on a timer of their own. Every
// transport failure (time-out, connection) is written to the diagnostics log
// as its technical text ("RPC: RPC request <method> timed out after <n> ms.").
//
// Subscriptions:
//   auto sub = co_await client.subscribe(kExtrinsicWatch, Json::array({"0x..."}), 20s);
//   for (;;) {
//       auto status = co_await sub->next();   // nothing once it ended
//       if (!status) break;
//       ...
//   }
// (await into a local: g++ 12 leaks coroutine frames for co_await inside a
// loop or if condition).
// or sub->setListener([](const Json& status) { ... }). Notifications that came
// before the caller got the subscription are queued, never lost. Dropping the
// last shared_ptr of an active subscription cancels it at the node.

#include "base/alarm.h"
#include "rpc/rpc_errors.h"
#include "rpc/rpc_json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::rpc {

namespace detail {
template <typename T>
class Completion;
}

using Timeout = std::optional<std::chrono::milliseconds>;
inline constexpr Timeout kNoTimeout = std::nullopt;

// One answer of the node: its result (null when it had none) or its error.
struct RpcResponse {
    Json result;
    std::optional<RpcErrorObject> error;
    bool hasError() const { return error.has_value(); }
};

// The three methods of one kind of subscription.
struct SubscriptionMethods {
    std::string subscribe;     // answers with the subscription id
    std::string notification;  // the method of the notifications
    std::string unsubscribe;   // takes [id]
};

inline const SubscriptionMethods kExtrinsicWatch{
    "author_submitAndWatchExtrinsic", "author_extrinsicUpdate", "author_unwatchExtrinsic"};

class RpcClient;

// The notifications of one subscription: their "result" values in arrival
// order. Use next() or a listener, not both.
class Subscription : public QObject {
    Q_OBJECT
public:
    ~Subscription() override;

    const Json& id() const { return id_; }
    const SubscriptionMethods& methods() const { return methods_; }
    // False once unsubscribed, cancelled, or the connection closed.
    bool isActive() const { return active_; }

    // The next notification; nothing once the subscription has ended and its
    // queue is empty. With a time-out, waiting longer throws RpcTimeoutError
    // naming the notification method.
    QCoro::Task<std::optional<Json>> next(Timeout timeout = kNoTimeout);
    // The next queued notification without waiting.
    std::optional<Json> takeNext();
    std::size_t queuedCount() const { return queue_.size(); }

    // Every notification, queued ones first, goes to the listener, one at a
    // time from the event loop in arrival order.
    void setListener(std::function<void(const Json&)> listener);

    // Ends the stream here, then asks the node to drop the subscription and
    // returns its answer (true when it confirmed). False without asking when
    // it had already ended. Transport failures and error answers throw.
    QCoro::Task<bool> unsubscribe(Timeout timeout = kNoTimeout);
    // The same without waiting for the node; its answer and failures are
    // ignored.
    void cancel();

Q_SIGNALS:
    // A notification was queued or the subscription ended (from the event loop).
    void changed();
    // Emitted once, from the event loop, after the subscription ended.
    void ended();

private:
    friend class RpcClient;
    Subscription(RpcClient* owner, AlarmSource& alarms, SubscriptionMethods methods, Json id);
    void deliver(Json result);
    void finish();
    void endHere();
    void scheduleFlush();
    void flush();
    void wakeWaiters();

    QPointer<RpcClient> owner_;
    AlarmSource& alarms_;
    SubscriptionMethods methods_;
    Json id_;
    bool active_ = true;
    bool endedEmitted_ = false;
    bool flushScheduled_ = false;
    std::deque<Json> queue_;
    std::function<void(const Json&)> listener_;
    std::vector<std::shared_ptr<detail::Completion<bool>>> waiters_;
};

class RpcClient : public QObject {
    Q_OBJECT
public:
    enum class ConnectionState { disconnected, connecting, connected };
    Q_ENUM(ConnectionState)

    // The alarm source bounds every time-out of the client and of its
    // subscriptions; it must outlive both.
    explicit RpcClient(AlarmSource& alarms, QObject* parent = nullptr);
    ~RpcClient() override;

    AlarmSource& alarms() const { return alarms_; }

    virtual ConnectionState state() const = 0;
    bool isConnected() const { return state() == ConnectionState::connected; }
    // How the connection last ended (or failed to open); none while it has
    // not, or where the client cannot tell.
    virtual std::optional<ConnectionEnd> connectionEnd() const { return std::nullopt; }

    // params must be a JSON array (null counts as []); else nuv::ArgumentError.
    QCoro::Task<RpcResponse> call(std::string method, Json params = Json::array(), Timeout timeout = kNoTimeout);
    QCoro::Task<Json> request(std::string method, Json params = Json::array(), Timeout timeout = kNoTimeout);
    // An error answer throws RpcError; a result that is neither a string nor
    // an integer throws StateError "<subscribe method> returned an invalid RPC
    // response.". The time-out covers the subscribe answer only.
    QCoro::Task<std::shared_ptr<Subscription>> subscribe(SubscriptionMethods methods, Json params,
                                                          Timeout timeout = kNoTimeout);

    // Closes the connection; every pending request fails with
    // RpcConnectionError and every subscription ends. Never fails.
    virtual QCoro::Task<> disconnectFromNode() = 0;

Q_SIGNALS:
    void stateChanged(nuv::rpc::RpcClient::ConnectionState state);

protected:
    virtual QCoro::Task<RpcResponse> callImpl(std::string method, Json params, Timeout timeout) = 0;
    virtual QCoro::Task<std::shared_ptr<Subscription>> subscribeImpl(SubscriptionMethods methods, Json params,
                                                                      Timeout timeout) = 0;
    // An active subscription ended on the caller's side (unsubscribe, cancel,
    // or its last owner let go); the node's notifications for it are no
    // longer wanted.
    virtual void subscriptionClosed(const Subscription& subscription) = 0;

    // For implementations: make, feed and end subscriptions.
    std::shared_ptr<Subscription> makeSubscription(SubscriptionMethods methods, Json id);
    static void deliverNotification(Subscription& subscription, Json result);
    static void finishSubscription(Subscription& subscription);

    friend class Subscription;

private:
    AlarmSource& alarms_;
};

// Checked params: an array, or [] for null.
Json normalizedParams(Json params);

}  // namespace nuv::rpc
