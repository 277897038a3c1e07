/*
 * Reports the state of a node connection to a live submission along two paths: a signal handler
 * that says lost when the client disconnects, and a coroutine that asks for system_health at
 * intervals and says fine or silent. Both reach the shared state through weak pointers and give up
 * once it is gone or stopped.
 */
#include "workspace/connection_watch.h"

#include "platform/async_event.h"
#include "rpc/rpc_client.h"
#include "wallet/node_connection.h"

#include <QObject>

#include <exception>

namespace nuv::workspace {

struct Phase6bConnectionWatch::Shared {
    std::shared_ptr<rpc::RpcClient> client;
    platform::Clock& clock;
    Phase6bLiveSubmission& live;
    bool stopped = false;
    QMetaObject::Connection closed;
    // The wait between two checks.
    std::shared_ptr<platform::AsyncEvent> wake;
    std::unique_ptr<platform::Alarm> alarm;
};

QCoro::Task<> Phase6bConnectionWatch::check(std::weak_ptr<Shared> weak, std::chrono::milliseconds every) {
    for (;;) {
        {
            auto held = weak.lock();
            if (!held || held->stopped) co_return;
            auto wake = std::make_shared<platform::AsyncEvent>();
            held->wake = wake;
            held->alarm = held->clock.alarm(every, [wake] { wake->fire(); });
            // Letting go before the wait keeps a suspended check from holding the client alive;
            // the alarm's callback owns only the event.
            held.reset();
            co_await wake->wait();
        }
        auto held = weak.lock();
        if (!held || held->stopped) co_return;
        if (!held->client->isConnected()) continue;  // the closed signal said so
        const std::shared_ptr<rpc::RpcClient> client = held->client;
        // Taken before the call, so the report carries the time of the question and not that of
        // the answer or timeout.
        const platform::WallTime asked = held->clock.now();
        held.reset();
        bool answered = true;
        try {
            auto health = client->call("system_health", rpc::Json::array(), wallet::NuvWalletProvider::kHealthTimeout);
            const rpc::RpcResponse answer = co_await std::move(health);
            answered = !answer.hasError();
        } catch (const std::exception&) {
            answered = false;
        }
        // The watch may have been stopped or destroyed during the call; its outcome is then
        // dropped.
        held = weak.lock();
        if (!held || held->stopped) co_return;
        held->live.setConnection(
            answered ? Phase6bLiveSubmission::Connection::fine : Phase6bLiveSubmission::Connection::silent, asked);
    }
}

Phase6bConnectionWatch::Phase6bConnectionWatch(std::shared_ptr<rpc::RpcClient> client, platform::Clock& clock,
                                               Phase6bLiveSubmission& live,
                                               std::optional<std::chrono::milliseconds> every)
    : s_(std::make_shared<Shared>(Shared{std::move(client), clock, live, false, {}, {}, {}})) {
    if (!s_->client) return;
    std::weak_ptr<Shared> weak = s_;
    s_->closed = QObject::connect(s_->client.get(), &rpc::RpcClient::stateChanged, &live,
                                  [weak](rpc::RpcClient::ConnectionState state) {
                                      auto s = weak.lock();
                                      if (!s || s->stopped) return;
                                      if (state == rpc::RpcClient::ConnectionState::disconnected) {
                                          s->live.setConnection(Phase6bLiveSubmission::Connection::lost,
                                                                s->clock.now());
                                      }
                                  });
    // A connection that is already down sends no further signal, so it is tested here, after the
    // handler is in place.
    if (!s_->client->isConnected()) live.setConnection(Phase6bLiveSubmission::Connection::lost, clock.now());
    if (every) check(weak, *every);
}

Phase6bConnectionWatch::~Phase6bConnectionWatch() { stop(); }

void Phase6bConnectionWatch::stop() {
    // Set before the event fires, so that the woken check sees it and ends. Calling this again, as
    // the destructor does, is harmless.
    s_->stopped = true;
    QObject::disconnect(s_->closed);
    s_->alarm.reset();
    if (s_->wake) s_->wake->fire();
}

}  // namespace nuv::workspace
