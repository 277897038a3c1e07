#include "wallet/node_connection.h"

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/debug_log.h"
#include "rpc/json_rpc_client.h"
#include "wallet/config.h"

#include <QPointer>

namespace nuv::wallet {

namespace {

// The API root refers to its client: an action that keeps the root keeps the
// client too, so a root dropped by the provider mid-action never reads
// through a client that is gone (its requests fail instead).
struct OwnedRoot {
    explicit OwnedRoot(std::shared_ptr<rpc::RpcClient> c) : client(std::move(c)), api(*client) {}
    std::shared_ptr<rpc::RpcClient> client;
    const Nuv api;
};

}  // namespace

std::string toText(WalletConnectionState state) {
    static constexpr const char* kNames[] = {"disconnected", "connecting", "connected", "error"};
    return std::string("WalletConnectionState.") + kNames[int(state)];
}

QUrl validateNuvWsEndpoint(const std::string& endpoint) {
    const QUrl url(QString::fromStdString(endpoint), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("wss") || url.host().isEmpty()) {
        throw StateError("Nuv Wallet requires a valid secure wss:// endpoint.");
    }
    return url;
}

NuvWalletProvider::NuvWalletProvider(std::string endpoint, ClientFactory factory, QObject* parent)
    : QObject(parent),
      endpoint_(endpoint.empty() ? std::string(config::kNuvWsEndpoint) : std::move(endpoint)),
      factory_(factory ? std::move(factory) : defaultClientFactory(platform::SystemClock::instance())) {}

NuvWalletProvider::~NuvWalletProvider() {
    // The root refers to the client: drop it first.
    api_.reset();
    client_.reset();
}

NuvWalletProvider::ClientFactory NuvWalletProvider::defaultClientFactory(platform::Clock& clock) {
    return [&clock](const QUrl& url) -> std::unique_ptr<rpc::RpcClient> {
        rpc::JsonRpcClientOptions options;
        options.extraCaFile = QString::fromUtf8(config::kExtraCaFile);
        auto client = std::make_unique<rpc::JsonRpcClient>(url, clock, options);
        client->open();
        return client;
    };
}

void NuvWalletProvider::setState(WalletConnectionState state) {
    state_ = state;
    emit changed();
}

// The provider can go while one of its coroutines waits (its owner torn
// down): each checks `self` after every co_await before touching a member.
QCoro::Task<bool> NuvWalletProvider::ensureConnected() {
    const QPointer<NuvWalletProvider> self(this);
    if (state_ == WalletConnectionState::connected && client_ && api_) {
        const bool healthy = co_await isConnectionHealthy();
        if (!self) co_return false;
        // A slow node is not a dead one: the watch on a kept connection must
        // not be cut, and every screen may go on reading over it.
        const bool kept = keeps_ > 0 && client_ && client_->isConnected();
        if (healthy || kept) {
            setSlowNote(healthy ? std::nullopt : std::optional<std::string>(kSlowText));
            co_return true;
        }
        co_await disconnect();
        if (!self) co_return false;
    }
    co_await connect();
    if (!self) co_return false;
    co_return state_ == WalletConnectionState::connected && client_ != nullptr && api_ != nullptr;
}

KeptConnection::KeptConnection(KeptConnection&& other) noexcept : provider_(std::move(other.provider_)) {
    other.provider_.clear();
}

KeptConnection& KeptConnection::operator=(KeptConnection&& other) noexcept {
    if (this != &other) {
        release();
        provider_ = std::move(other.provider_);
        other.provider_.clear();
    }
    return *this;
}

void KeptConnection::release() {
    // The slow note speaks of the transaction that keeps the connection: it
    // goes with the last keep.
    if (provider_ && --provider_->keeps_ == 0) provider_->setSlowNote(std::nullopt);
    provider_.clear();
}

KeptConnection NuvWalletProvider::keepConnection() {
    ++keeps_;
    return KeptConnection(this);
}

void NuvWalletProvider::setSlowNote(std::optional<std::string> note) {
    if (slowNote_ == note) return;
    slowNote_ = std::move(note);
    emit changed();
}

QCoro::Task<> NuvWalletProvider::connect() {
    if (connecting_ || state_ == WalletConnectionState::connected) {
        if (connectOperation_) {
            auto running = connectOperation_;
            co_await running->wait();
        }
        co_return;
    }
    const QPointer<NuvWalletProvider> self(this);
    connecting_ = true;
    lastError_.reset();
    auto operation = std::make_shared<platform::AsyncEvent>();
    connectOperation_ = operation;
    setState(WalletConnectionState::connecting);
    co_await connectionStep();
    if (self) {
        connecting_ = false;
        connectOperation_.reset();
    }
    operation->fire();
}

QCoro::Task<> NuvWalletProvider::connectionStep() {
    const QPointer<NuvWalletProvider> self(this);
    co_await disconnect();
    if (!self) co_return;
    std::unique_ptr<rpc::RpcClient> client;
    std::optional<std::string> failure;
    try {
        const QUrl url = validateNuvWsEndpoint(endpoint_);
        client = factory_(url);
        // The answer's content is not examined: an answer in time is health.
        co_await client->request("system_health", rpc::Json::array(), kHealthTimeout);
    } catch (const std::exception& e) {
        failure = printedText(e);
        platform::debugLog(std::string("Nuv connection attempt failed: ") + logText(e));
    }
    if (!self) co_return;
    if (!failure) {
        std::shared_ptr<rpc::RpcClient> shared = std::move(client);
        const auto root = std::make_shared<const OwnedRoot>(shared);
        api_ = std::shared_ptr<const Nuv>(root, &root->api);
        client_ = std::move(shared);
        // The connection closing (the node gone, the client refusing what it
        // sent) is a failure of the connection: every screen says so at once.
        rpc::RpcClient* opened = client_.get();
        QObject::connect(opened, &rpc::RpcClient::stateChanged, this,
                         [this, opened](rpc::RpcClient::ConnectionState state) {
                             if (state == rpc::RpcClient::ConnectionState::disconnected) clientClosed(opened);
                         });
        lastError_.reset();
        setState(WalletConnectionState::connected);
        co_return;
    }
    if (client && client->isConnected()) {
        try {
            co_await client->disconnectFromNode();
        } catch (...) {
        }
        if (!self) co_return;
    }
    client.reset();
    api_.reset();
    client_.reset();
    lastError_ = failure;
    setState(WalletConnectionState::error);
}

void NuvWalletProvider::clientClosed(const rpc::RpcClient* closed) {
    // A client this provider let go of already (a disconnect, a new attempt).
    if (!closed || closed != client_.get()) return;
    const std::optional<rpc::ConnectionEnd> end = client_->connectionEnd();
    platform::debugLog("Nuv connection closed: " + (end ? end->technical : std::string("no reason given")));
    lastError_ = rpc::capitalized(end && !end->words.empty() ? rpc::withoutFullStop(end->words)
                                                              : std::string("the connection to the node closed")) +
                 ".";
    // Dropped now, released on the next turn: the client is still telling
    // its listeners that it closed.
    std::shared_ptr<rpc::RpcClient> client = std::move(client_);
    api_.reset();
    client_.reset();
    slowNote_.reset();
    QMetaObject::invokeMethod(this, [client = std::move(client)]() mutable { client.reset(); }, Qt::QueuedConnection);
    setState(WalletConnectionState::error);
}

QCoro::Task<> NuvWalletProvider::disconnect() {
    const QPointer<NuvWalletProvider> self(this);
    if (client_) {
        // Keep the client alive across the await; the root goes first.
        std::shared_ptr<rpc::RpcClient> client = std::move(client_);
        api_.reset();
        try {
            co_await client->disconnectFromNode();
        } catch (...) {
        }
        if (!self) co_return;
    }
    api_.reset();
    client_.reset();
    slowNote_.reset();
    setState(WalletConnectionState::disconnected);
}

QCoro::Task<bool> NuvWalletProvider::isConnectionHealthy() {
    if (!client_ || !api_) co_return false;
    const std::shared_ptr<rpc::RpcClient> client = client_;
    try {
        co_await client->request("system_health", rpc::Json::array(), kHealthTimeout);
        co_return true;
    } catch (const std::exception& e) {
        platform::debugLog(std::string("Nuv connection health check failed: ") + logText(e));
    }
    co_return false;
}

}  // namespace nuv::wallet
