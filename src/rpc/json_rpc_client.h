#pragma once
// JSON-RPC 2.0 over a secure WebSocket, on the UI thread.
//
// TLS verification is always on. The system's CAs are trusted, plus the
// certificates of an optional extra CA file (the dev build names the local
// test node's CA there). Certificate errors are never ignored, and the host
// must be named by the certificate's subject alternative names when it has
// any (its common name counts only when it has none).
//
// A message from the node larger than kMaxIncomingMessageBytes closes the
// connection: whatever was pending fails with an RpcConnectionError that says
// so, and the message is never held in memory. So does a frame the socket
// layer refuses (text that is not UTF-8, a frame that breaks the protocol):
// the failure says the wallet closed it, not the node. So does a frame the wallet
// cannot read (not JSON, nested deeper than the reader's bound, binary): it
// may have been the answer to any request in flight, so all of them fail at
// once with the reader's reason rather than wait for their time-outs. A frame
// read whole that answers no request of this client (a late answer to a
// request that timed out, say) is dropped.
//
// Every time-out runs on the alarm source given (the program's clock).

#include "rpc/rpc_client.h"

#include <QAbstractSocket>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWebSocket;

namespace nuv::rpc {

struct RpcFrame;

struct JsonRpcClientOptions {
    // PEM file of CA certificates trusted besides the system's; empty: none.
    QString extraCaFile;
};

class JsonRpcClient final : public RpcClient {
    Q_OBJECT
public:
    // Room for the runtime metadata (well under 1 MiB as hex) and blocks.
    static constexpr std::uint64_t kMaxIncomingMessageBytes = 16 * 1024 * 1024;

    // Whether a server certificate names the host: by its DNS and IP
    // subject alternative names when it has any, else by its common name.
    static bool certificateNamesHost(const QSslCertificate& certificate, const QString& host);

    JsonRpcClient(QUrl url, AlarmSource& alarms, JsonRpcClientOptions options = {}, QObject* parent = nullptr);
    ~JsonRpcClient() override;

    // Starts opening the socket (state connecting). Requests made meanwhile
    // are sent once it is open; their time-outs run from the call. A failed
    // open fails them with RpcConnectionError carrying the reason (TLS errors
    // included). Throws nuv::ArgumentError for a URL that is not wss:// with a
    // host, or an extra CA file without a PEM certificate. Does nothing while
    // connecting or connected.
    void open();

    ConnectionState state() const override { return state_; }
    QCoro::Task<> disconnectFromNode() override;

    const QUrl& url() const { return url_; }
    // Why the connection last ended or failed to open (the technical text);
    // empty before that.
    const std::string& lastError() const { return lastEnd_ ? lastEnd_->technical : kNoError; }
    std::optional<ConnectionEnd> connectionEnd() const override { return lastEnd_; }

protected:
    QCoro::Task<RpcResponse> callImpl(std::string method, Json params, Timeout timeout) override;
    QCoro::Task<std::shared_ptr<Subscription>> subscribeImpl(SubscriptionMethods methods, Json params,
                                                              Timeout timeout) override;
    void subscriptionClosed(const Subscription& subscription) override;

private:
    struct Answer;
    struct Pending;
    struct EarlyNotification {
        std::string method;
        std::string subscriptionKey;
        Json result;
    };

    std::shared_ptr<detail::Completion<Answer>> startRequest(std::string method, Json params, Timeout timeout,
                                                             std::optional<SubscriptionMethods> subscription);
    void send(Pending& pending);
    void onConnected();
    void onTextMessage(const QString& text);
    // Closes the connection: the node sent what the wallet cannot read.
    void onUnreadableFrame(const std::string& why, qsizetype bytes);
    void onSocketError();
    void onSocketClosed();
    void onTimeout(std::uint64_t id);
    void handleAnswer(RpcFrame& frame);
    void handleNotification(RpcFrame& frame);
    bool subscribeInFlight() const;
    // Why the socket closed, as the socket and the TLS layer tell it.
    ConnectionEnd closeReason() const;
    // Fails everything pending, ends every subscription and lets go of the
    // socket (returned, its signals no longer reach this client).
    QWebSocket* shutDown(const ConnectionEnd& end, bool notify);

    static inline const std::string kNoError;

    QUrl url_;
    JsonRpcClientOptions options_;
    ConnectionState state_ = ConnectionState::disconnected;
    std::optional<ConnectionEnd> lastEnd_;
    std::optional<QAbstractSocket::SocketError> socketErrorCode_;
    std::string socketError_;
    std::string sslErrors_;
    QWebSocket* socket_ = nullptr;  // owned; released with deleteLater
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::unique_ptr<Pending>> pending_;
    std::vector<std::uint64_t> unsent_;
    std::map<std::string, std::weak_ptr<Subscription>> routes_;
    std::deque<EarlyNotification> early_;
};

}  // namespace nuv::rpc
