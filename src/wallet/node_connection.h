#pragma once

#include "platform/async_event.h"
#include "platform/clock.h"
#include "rpc/rpc_client.h"

#include <QObject>
#include <QPointer>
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

class NuvWalletProvider;

// The connection a live submission follows its watch on, kept from being
// dropped while this object lives (move-only; an empty one keeps nothing).
//
//   KeptConnection kept = provider.keepConnection();
//   ... the watch runs ...
//   kept.release();            // or let it go out of scope
class KeptConnection {
public:
    KeptConnection() = default;
    ~KeptConnection() { release(); }
    KeptConnection(KeptConnection&& other) noexcept;
    KeptConnection& operator=(KeptConnection&& other) noexcept;
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    void release();

private:
    friend class NuvWalletProvider;
    explicit KeptConnection(NuvWalletProvider* provider) : provider_(provider) {}
    QPointer<NuvWalletProvider> provider_;
};

// The program's one node connection: a JSON-RPC client over wss to the built-in
// endpoint and the chain API root on it. Nothing connects by itself; every
// action that talks to the node calls ensureConnected first.
class NuvWalletProvider : public QObject {
    Q_OBJECT
public:
    // Makes (and opens) a client for a validated URL.
    using ClientFactory = std::function<std::unique_ptr<rpc::RpcClient>(const QUrl&)>;

    static constexpr std::chrono::milliseconds kHealthTimeout{5000};

    // Without a factory: the program's client on the system clock.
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

    // True when, on return, a connection with a client and an API root
    // exists that answered its health check, or that is kept (below) and
    // still open: a kept connection whose node misses the check stays, is
    // connected, and slowNote() says that the node is slow. Never throws.
    QCoro::Task<bool> ensureConnected();

    // Keeps the current connection from being dropped by a failed health
    // check while the returned object lives: a live submission follows its
    // watch on it. Several may be held at once.
    [[nodiscard]] KeptConnection keepConnection();
    bool connectionKept() const { return keeps_ > 0; }
    // Set while the node of a kept connection has missed its last health
    // check; cleared by the next answer, the release of the last keep, a new
    // attempt or a disconnect.
    const std::optional<std::string>& slowNote() const { return slowNote_; }
    static constexpr const char* kSlowText =
        "The node is slow: it did not answer its health check within 5 seconds. The connection stays open for the "
        "transaction in progress.";
    // A single-flight connection attempt; a caller that comes while one runs
    // awaits that one. Never throws.
    QCoro::Task<> connect();
    QCoro::Task<> disconnect();
    QCoro::Task<bool> isConnectionHealthy();

    // The client factory of the program: a JsonRpcClient trusting the build's
    // extra CA, opened at once, its time-outs (the health check's among them)
    // on the given clock, which must outlive every client it makes.
    static ClientFactory defaultClientFactory(platform::Clock& clock);

signals:
    void changed();

private:
    friend class KeptConnection;
    QCoro::Task<> connectionStep();
    // The client of the current connection closed: state error, lastError
    // saying who closed it and why, client and API root dropped.
    void clientClosed(const rpc::RpcClient* closed);
    void setState(WalletConnectionState state);
    void setSlowNote(std::optional<std::string> note);

    std::string endpoint_;
    ClientFactory factory_;
    std::shared_ptr<rpc::RpcClient> client_;
    std::shared_ptr<const Nuv> api_;
    WalletConnectionState state_ = WalletConnectionState::disconnected;
    std::optional<std::string> lastError_;
    bool connecting_ = false;
    int keeps_ = 0;
    std::optional<std::string> slowNote_;
    std::shared_ptr<platform::AsyncEvent> connectOperation_;
};

}  // namespace nuv::wallet
