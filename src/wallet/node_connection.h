#pragma once

#include "platform/async_event.h"
#include "rpc/rpc_client.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nuv {
class Nuv;
}

namespace nuv::wallet {

enum class WalletConnectionState { disconnected, connecting, connected, error };

// "WalletConnectionState.connected" and so on.
std::string toText(WalletConnectionState state);

// Parses the endpoint; a StateError "Nuv Wallet requires a valid secure wss://
// endpoint." unless it is a wss URL with a host.
QUrl validateNuvWsEndpoint(const std::string& endpoint);

// The program's one node connection: a JSON-RPC client over wss to the built-in
// endpoint and the chain API root on it. Nothing connects by itself; every
// action that talks to the node calls ensureConnected first.
class NuvWalletProvider : public QObject {
    Q_OBJECT
public:
    // Makes (and opens) a client for a validated URL.
    using ClientFactory = std::function<std::unique_ptr<rpc::RpcClient>(const QUrl&)>;

    static constexpr std::chrono::milliseconds kHealthTimeout{5000};

    explicit NuvWalletProvider(std::string endpoint = {}, ClientFactory factory = {}, QObject* parent = nullptr);
    ~NuvWalletProvider() override;

    // Shared, so that an action in flight keeps the objects it works on
    // alive when the provider drops them (its requests then fail); the API
    // root also keeps its client.
    std::shared_ptr<rpc::RpcClient> provider() const { return client_; }
    std::shared_ptr<const Nuv> api() const { return api_; }
    WalletConnectionState state() const { return state_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    bool connecting() const { return connecting_; }
    const std::string& endpoint() const { return endpoint_; }

    // True when, on return, a healthy connection with a client and an API
    // root exists. Never throws. While the connection is kept (below), a
    // failed health check of a client that is still open answers false and
    // drops nothing (lastError says why).
    QCoro::Task<bool> ensureConnected();

    // Keeps the current connection from being dropped by a failed health
    // check while the returned object lives: a live submission follows its
    // watch on it. Several may be held at once.
    [[nodiscard]] std::shared_ptr<void> keepConnection();
    bool connectionKept() const { return keeps_ > 0; }
    static constexpr const char* kKeptText =
        "The node did not answer its health check in time; the connection stays open for the transaction in "
        "progress.";
    // A single-flight connection attempt; a caller that comes while one runs
    // awaits that one. Never throws.
    QCoro::Task<> connect();
    QCoro::Task<> disconnect();
    QCoro::Task<bool> isConnectionHealthy();

    // The client factory of the program: a JsonRpcClient trusting the build's
    // extra CA, opened at once.
    static ClientFactory defaultClientFactory();

signals:
    void changed();

private:
    QCoro::Task<> connectionStep();
    void setState(WalletConnectionState state);

    std::string endpoint_;
    ClientFactory factory_;
    std::shared_ptr<rpc::RpcClient> client_;
    std::shared_ptr<const Nuv> api_;
    WalletConnectionState state_ = WalletConnectionState::disconnected;
    std::optional<std::string> lastError_;
    bool connecting_ = false;
    int keeps_ = 0;
    std::shared_ptr<platform::AsyncEvent> connectOperation_;
};

}  // namespace nuv::wallet
