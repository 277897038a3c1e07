/*
 * Runs JSON-RPC over one secure WebSocket. A request gets an id and a Pending entry, goes out at
 * once or waits in unsent_ until the socket connects, and its coroutine sleeps on a shared
 * completion until an answer, a timeout or the end of the connection settles it. Subscribe answers
 * add a route by subscription key, along which later notifications are delivered. The ways a
 * connection ends meet in shutDown, which empties the shared tables before it tells anyone. open
 * must come first, since a request in the disconnected state throws.
 */
#include "rpc/json_rpc_client.h"

#include "base/errors.h"
#include "base/utf_text.h"
#include "rpc/completion.h"
#include "rpc/rpc_checks.h"
#include "rpc/rpc_frame.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QWebSocket>

#include <algorithm>

namespace nuv::rpc {

namespace {

Q_LOGGING_CATEGORY(lcRpc, "nuv.rpc")

using namespace std::chrono_literals;

// Notifications kept for subscriptions whose subscribe answer has not been
// handled yet; the oldest go first beyond this.
constexpr std::size_t kMaxEarlyNotifications = 256;
// How long disconnectFromNode waits for the closing handshake.
constexpr auto kCloseWait = 2000ms;

// Who ended a connection, as the user reads it.
constexpr const char* kWalletClosed = "the wallet closed the connection";
constexpr const char* kNodeClosed = "the node closed the connection";

// The socket's own failures in the user's words: who did what.
std::string socketWords(QAbstractSocket::SocketError code, const std::string& text) {
    // The fixed phrases drop the socket's own text; the TLS and default cases quote it, passed
    // through outsideText because part of it may come from outside the wallet.
    switch (code) {
    case QAbstractSocket::RemoteHostClosedError: return kNodeClosed;
    case QAbstractSocket::ConnectionRefusedError: return "the node refused the connection";
    case QAbstractSocket::HostNotFoundError: return "the node's host name was not found";
    case QAbstractSocket::SocketTimeoutError: return "the connection to the node timed out";
    case QAbstractSocket::SslHandshakeFailedError:
        return "the secure (TLS) handshake with the node failed (" + withoutFullStop(outsideText(text)) + ")";
    default: break;
    }
    return "the network connection to the node failed (" + withoutFullStop(outsideText(text)) + ")";
}

// The WebSocket layer's texts, in its own contexts, translated or not.
constexpr const char* kSocketLayerContexts[] = {"QWebSocketDataProcessor", "QWebSocketFrame"};
constexpr const char* kInvalidCloseCode = "Invalid close code %1 detected.";

// Whether a close reason is the WebSocket layer's text (one with an argument
// is matched around it).
bool isSocketLayerText(const QString& reason, const char* text) {
    // The text around %1 is compared and the argument itself is ignored: "Invalid close code 1005
    // detected." starts with "Invalid close code " and ends with " detected.", so it matches.
    const auto matches = [&reason](const QString& candidate) {
        const qsizetype argument = candidate.indexOf(QLatin1String("%1"));
        if (argument < 0) return reason == candidate;
        return reason.startsWith(candidate.left(argument)) && reason.endsWith(candidate.mid(argument + 2));
    };
    // The plain text is tried before the translations, as the reason may have been produced with
    // or without an installed translator.
    if (matches(QString::fromLatin1(text))) return true;
    for (const char* context : kSocketLayerContexts) {
        if (matches(QCoreApplication::translate(context, text))) return true;
    }
    return false;
}

// Whether a close reason is one that the WebSocket layer gives when it
// refuses what the node sent and closes the connection itself. A close frame
// of the node's carries the node's words.
bool isSocketLayerRefusal(const QString& reason) {
    // These must stay letter for letter the WebSocket layer's source texts, which are also the
    // keys for its translations. A text that is not listed is reported as the node's own words.
    static constexpr const char* kTexts[] = {
        "Invalid UTF-8 code encountered.",
        "Received message is too big.",
        "Maximum framesize exceeded.",
        "Rsv field is non-zero",
        "Used reserved opcode",
        "Invalid opcode detected: %1",
        "Control frame is larger than 125 bytes",
        "Control frames cannot be fragmented",
        "Lengths smaller than 126 must be expressed as one byte.",
        "Lengths smaller than 65536 (2^16) must be expressed as 2 bytes.",
        "Highest bit of payload length is not 0.",
        "Payload of close frame is too small.",
        kInvalidCloseCode,
        "Received Continuation frame, while there is nothing to continue.",
        "All data frames after the initial data frame must have opcode 0 (continuation).",
    };
    if (reason.isEmpty()) return false;
    return std::any_of(std::begin(kTexts), std::end(kTexts),
                       [&reason](const char* text) { return isSocketLayerText(reason, text); });
}

}  // namespace

// What a completed request yields. The subscription is set when a subscribe request got a usable
// subscription id, and stays null otherwise.
struct JsonRpcClient::Answer {
    RpcResponse response;
    std::shared_ptr<Subscription> subscription;
};

// One request between startRequest and its end. It lives on the heap, so references to it survive
// changes to the map that holds it.
struct JsonRpcClient::Pending {
    std::string method;
    std::string frame;
    // Tells a timeout whether the node can know of the request, and keeps onConnected from sending
    // it twice.
    bool sent = false;
    std::optional<SubscriptionMethods> subscription;
    // The caller stopped waiting: the answer is dropped, and a subscription
    // that it still yields is cancelled at once.
    bool abandoned = false;
    Timeout timeout;
    std::unique_ptr<Alarm> alarm;
    // Shared with the waiting coroutine, so the result outlives this entry, which is erased before
    // the coroutine resumes.
    std::shared_ptr<detail::Completion<Answer>> completion = std::make_shared<detail::Completion<Answer>>();
};

JsonRpcClient::JsonRpcClient(QUrl url, AlarmSource& alarms, JsonRpcClientOptions options, QObject* parent)
    : RpcClient(alarms, parent), url_(std::move(url)), options_(std::move(options)) {}

// Waiting requests still fail and open subscriptions still finish, but no stateChanged is emitted
// from an object that is being destroyed. The socket is aborted, as nothing remains to wait for a
// closing handshake.
JsonRpcClient::~JsonRpcClient() {
    if (QWebSocket* socket = shutDown({"the RPC client was destroyed", kWalletClosed}, false)) {
        socket->abort();
        socket->deleteLater();
    }
}

void JsonRpcClient::open() {
    // A second call while connecting or connected does nothing; after a disconnect the client can
    // be opened again.
    if (state_ != ConnectionState::disconnected) return;
    // The checks that throw come before any member changes, so a bad URL or CA file leaves the
    // client disconnected and ready for another attempt.
    if (!url_.isValid() || url_.scheme() != QLatin1String("wss") || url_.host().isEmpty()) {
        throw ArgumentError("The RPC endpoint must be a wss:// URL with a host.");
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options_.extraCaFile.isEmpty()) {
        const auto certificates = QSslCertificate::fromPath(options_.extraCaFile, QSsl::Pem);
        // A file that is missing or unreadable also gives an empty list and ends here, instead of
        // in a later handshake failure that is harder to explain.
        if (certificates.isEmpty()) {
            throw ArgumentError("The extra CA file holds no PEM certificate: " + options_.extraCaFile.toStdString());
        }
        // Adds to the default authorities; it does not replace them.
        tls.addCaCertificates(certificates);
    }

    // The socket has no parent: socket_ owns it until shutDown hands it to a caller, who must
    // dispose of it.
    socket_ = new QWebSocket();
    socket_->setSslConfiguration(tls);
    // Frame and message share one limit, so a message is bounded whether it comes whole or in
    // fragments.
    socket_->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
    socket_->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    connect(socket_, &QWebSocket::connected, this, &JsonRpcClient::onConnected);
    connect(socket_, &QWebSocket::disconnected, this, &JsonRpcClient::onSocketClosed);
    connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &JsonRpcClient::onSocketError);
    // The errors are recorded, not ignored, so the handshake still fails; closeReason later puts
    // this text before the general socket error.
    connect(socket_, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const auto& error : errors) texts << error.errorString();
        sslErrors_ = outsideText(texts.join(QStringLiteral("; ")).toStdString(), kLoggedOutsideChars);
    });
    connect(socket_, &QWebSocket::textMessageReceived, this, &JsonRpcClient::onTextMessage);
    connect(socket_, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
        onUnreadableFrame("the frame is binary, not JSON text.", bytes.size());
    });

    // Leftovers of the previous connection must go before the new one starts, or closeReason would
    // blame the new end on an old error.
    socketError_.clear();
    socketErrorCode_.reset();
    sslErrors_.clear();
    lastEnd_.reset();
    state_ = ConnectionState::connecting;
    socket_->open(QNetworkRequest(url_));
    // Emitted last, so that a slot which makes a request finds the connecting state and a socket
    // already opening.
    Q_EMIT stateChanged(state_);
}

// ---- requests ----------------------------------------------------------------

std::shared_ptr<detail::Completion<JsonRpcClient::Answer>> JsonRpcClient::startRequest(
    std::string method, Json params, Timeout timeout, std::optional<SubscriptionMethods> subscription) {
    // Only the disconnected state refuses a request, with the reason of the last end if there was
    // one. While connecting, the request is accepted and queued.
    if (state_ == ConnectionState::disconnected) {
        throw RpcConnectionError(RpcConnectionError::Kind::notOpen, method,
                                 lastEnd_ ? *lastEnd_ : ConnectionEnd{"not opened", ""});
    }
    // Ids count up over the client's life, across reconnects as well, so a late answer to an
    // erased request finds no other request under its id.
    const std::uint64_t id = nextId_++;
    auto pending = std::make_unique<Pending>();
    Json frame = Json::object();
    frame["jsonrpc"] = "2.0";
    frame["id"] = id;
    frame["method"] = method;
    frame["params"] = std::move(params);
    // Serialized here, before the request is registered: text that is not UTF-8 throws to the
    // caller and leaves no entry or alarm behind.
    try {
        pending->frame = dumpRpcJson(frame);
    } catch (const Json::exception&) {
        throw ArgumentError("RPC params of " + method + " hold text that is not valid UTF-8.");
    }
    pending->method = std::move(method);
    pending->subscription = std::move(subscription);
    pending->timeout = timeout;
    if (timeout) {
        // Handled on a later turn, where the alarm may go with its request.
        pending->alarm = alarms().alarm(*timeout, [this, id] {
            QMetaObject::invokeMethod(this, [this, id] { onTimeout(id); }, Qt::QueuedConnection);
        });
    }
    // Both are taken before the move below empties the local pointer. The reference stays good
    // because the map takes over the pointer, not a copy of the entry.
    auto completion = pending->completion;
    Pending& stored = *pending;
    pending_.emplace(id, std::move(pending));
    if (state_ == ConnectionState::connected) {
        send(stored);
    } else {
        // The id is queued, not the entry, so a request that times out before the connection
        // stands can simply vanish from pending_.
        unsent_.push_back(id);
    }
    return completion;
}

void JsonRpcClient::send(Pending& pending) {
    // Marked first: from here on a timeout must reckon with an answer from the node.
    pending.sent = true;
    socket_->sendTextMessage(QString::fromStdString(pending.frame));
}

// An error answer from the node is returned inside the response for the caller to inspect; a
// timeout, a lost connection or a malformed answer is thrown.
QCoro::Task<RpcResponse> JsonRpcClient::callImpl(std::string method, Json params, Timeout timeout) {
    auto completion = startRequest(std::move(method), std::move(params), timeout, std::nullopt);
    // Only locals after this point: the client may be gone when it resumes.
    Answer answer = co_await detail::Completion<Answer>::wait(completion);
    co_return std::move(answer.response);
}

QCoro::Task<std::shared_ptr<Subscription>> JsonRpcClient::subscribeImpl(SubscriptionMethods methods, Json params,
                                                                        Timeout timeout) {
    // Copied because methods is moved into the request below, while the name is still needed for
    // the error at the end.
    const std::string subscribeMethod = methods.subscribe;
    auto completion = startRequest(subscribeMethod, std::move(params), timeout, std::move(methods));
    Answer answer = co_await detail::Completion<Answer>::wait(completion);
    // Unlike callImpl, an error answer is thrown here, since there is no subscription to return.
    if (answer.response.error) throw RpcError(*std::move(answer.response.error));
    // Reached when the result was neither a string nor an integer and so could not be a
    // subscription id.
    if (!answer.subscription) throw invalidRpcResponse(subscribeMethod);
    co_return std::move(answer.subscription);
}

void JsonRpcClient::onTimeout(std::uint64_t id) {
    auto it = pending_.find(id);
    // The answer or the end of the connection may have come between the alarm and this queued
    // turn; the request is then settled already.
    if (it == pending_.end()) return;
    Pending& pending = *it->second;
    // The completion and the error are taken out first, because the entry they come from may be
    // erased below.
    auto completion = pending.completion;
    const auto error = std::make_exception_ptr(RpcTimeoutError(pending.method, *pending.timeout));
    pending.alarm.reset();
    // A plain call, or a subscribe that was not sent, leaves nothing on the node to cancel, so its
    // entry goes at once. A sent subscribe stays in pending_ until its answer arrives or the
    // connection ends.
    if (pending.subscription && pending.sent) {
        // The node may still create the subscription; its answer cancels it.
        pending.abandoned = true;
    } else {
        pending_.erase(it);
    }
    completion->fail(error);
}

// ---- socket events -----------------------------------------------------------

namespace {

// Case is ignored. "*.example.org" names "a.example.org" but neither "example.org" nor
// "a.b.example.org"; "*.org" has fewer than two dots and names nothing by wildcard, and a wildcard
// is not applied to an IP address.
bool sameName(const QString& pattern, const QString& host) {
    const QString p = pattern.toLower();
    const QString h = host.toLower();
    if (p == h) return true;
    // One wildcard, as the whole left-most label: "*.example.org".
    if (!p.startsWith(QLatin1String("*.")) || p.count(u'.') < 2 || !QHostAddress(h).isNull()) return false;
    // For "a.example.org" the part from the first dot, ".example.org", must equal the pattern
    // without its star. A host that starts with a dot has an empty label and fails.
    const qsizetype dot = h.indexOf(u'.');
    return dot > 0 && h.mid(dot) == p.mid(1);
}

}  // namespace

bool JsonRpcClient::certificateNamesHost(const QSslCertificate& certificate, const QString& host) {
    if (certificate.isNull() || host.isEmpty()) return false;
    const auto alternatives = certificate.subjectAlternativeNames();
    const QStringList dnsNames = alternatives.values(QSsl::AlternativeNameEntryType::DnsEntry);
    const QStringList ipAddresses = alternatives.values(QSsl::AlternativeNameEntryType::IpAddressEntry);
    // The common name counts only if the certificate lists no DNS or IP alternatives; one such
    // entry is enough to make it irrelevant.
    if (dnsNames.isEmpty() && ipAddresses.isEmpty()) {
        const auto commonNames = certificate.subjectInfo(QSslCertificate::CommonName);
        return std::any_of(commonNames.begin(), commonNames.end(),
                           [&](const QString& name) { return sameName(name, host); });
    }
    // A host that is an IP address is compared as an address, not as text, so "::1" also matches
    // an entry spelled "0:0:0:0:0:0:0:1".
    const QHostAddress address(host);
    if (!address.isNull()) {
        for (const QString& ip : ipAddresses) {
            if (QHostAddress(ip).isEqual(address, QHostAddress::StrictConversion)) return true;
        }
    }
    return std::any_of(dnsNames.begin(), dnsNames.end(), [&](const QString& name) { return sameName(name, host); });
}

void JsonRpcClient::onConnected() {
    // Checked here as well as by the TLS layer, the same way every time:
    // nothing has been sent yet but the upgrade request.
    if (!certificateNamesHost(socket_->sslConfiguration().peerCertificate(), url_.host())) {
        // Stored as a TLS error so that closeReason picks its certificate branch. The state is
        // still connecting, so queued requests fail as a failed connection without having been
        // sent.
        sslErrors_ = "the certificate does not name the host " + outsideText(url_.host().toStdString());
        if (QWebSocket* socket = shutDown(closeReason(), true)) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // Set before the queue is sent, so that a request made from now on goes out directly instead
    // of joining a queue about to be cleared.
    state_ = ConnectionState::connected;
    for (auto id : unsent_) {
        // An id whose request timed out in the meantime is no longer in pending_ and is skipped;
        // the others leave in the order they were made.
        auto it = pending_.find(id);
        if (it != pending_.end() && !it->second->sent) send(*it->second);
    }
    unsent_.clear();
    Q_EMIT stateChanged(state_);
}

void JsonRpcClient::onSocketError() {
    if (socket_) {
        // Copied now, because closeReason runs on a later turn and reads these members rather than
        // the socket's error.
        socketError_ = outsideText(socket_->errorString().toStdString(), kLoggedOutsideChars);
        socketErrorCode_ = socket_->error();
    }
    // Covers an error that leaves the socket unconnected. If the disconnected signal schedules a
    // close as well, the second turn finds that socket_ has changed and does nothing.
    if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState) onSocketClosed();
}

void JsonRpcClient::onSocketClosed() {
    // The socket tells that it closed before it tells the error that closed
    // it (a refused connection, a failed handshake): the reason is read on
    // the next turn, once both have come.
    QPointer<QWebSocket> closing = socket_;
    QMetaObject::invokeMethod(
        this,
        [this, closing] {
            // By this turn the client may have shut down, or even opened a new socket, which an
            // old socket's close must not end.
            if (!closing || closing != socket_) return;
            if (QWebSocket* socket = shutDown(closeReason(), true)) socket->deleteLater();
        },
        Qt::QueuedConnection);
}

// Gives the technical reason first and the user's wording second. The most specific cause wins:
// the certificate, then a socket error, then a refusal by the WebSocket layer, then the node's
// close frame.
ConnectionEnd JsonRpcClient::closeReason() const {
    if (!sslErrors_.empty()) {
        return {"TLS certificate not accepted: " + sslErrors_,
                "the wallet refused the node's TLS certificate (" + withoutFullStop(sslErrors_) + ")"};
    }
    // A remote close is left for later, since the close text may say more about it than the bare
    // error does.
    if (socketErrorCode_ && *socketErrorCode_ != QAbstractSocket::RemoteHostClosedError) {
        return {socketError_, socketWords(*socketErrorCode_, socketError_)};
    }
    const QString closeText = socket_ ? socket_->closeReason() : QString();
    const int code = socket_ ? int(socket_->closeCode()) : 0;
    // Asked before the text is quoted as the node's, because the layer stores its own refusals in
    // the same close reason.
    if (isSocketLayerRefusal(closeText)) {
        const std::string text = outsideText(closeText.toStdString());
        const std::string technical =
            "the wallet's WebSocket layer closed the connection (close code " + std::to_string(code) + ": " + text + ")";
        // Ranked above the other refusals so that the user reads the size limit in MiB instead of
        // a general protocol error.
        if (code == QWebSocketProtocol::CloseCodeTooMuchData) {
            const std::string oversize = "the node sent a message larger than " +
                                         std::to_string(kMaxIncomingMessageBytes / (1024 * 1024)) +
                                         " MiB, the most this wallet accepts";
            return {oversize + "; " + technical, std::string(kWalletClosed) + " because " + oversize};
        }
        // The layer names its own close code there, not the node's.
        if (isSocketLayerText(closeText, kInvalidCloseCode)) {
            return {technical, std::string(kWalletClosed) +
                                   " because the node sent a close code that the WebSocket protocol does not allow"};
        }
        if (code == QWebSocketProtocol::CloseCodeWrongDatatype) {
            return {technical, std::string(kWalletClosed) + " because the node sent a text frame that is not valid UTF-8"};
        }
        return {technical,
                std::string(kWalletClosed) + " because the node broke the WebSocket protocol (" + withoutFullStop(text) + ")"};
    }
    // With other errors returned above, the text left here belongs to a remote close. It takes
    // precedence over the close frame's reason.
    if (!socketError_.empty()) return {socketError_, kNodeClosed};
    if (!closeText.isEmpty()) {
        const std::string text = outsideText(closeText.toStdString());
        return {std::string(kNodeClosed) + " (close code " + std::to_string(code) + ": " + text + ")",
                std::string(kNodeClosed) + ", giving the reason \"" + withoutFullStop(text) + "\""};
    }
    // Nothing was recorded: the connection ended without an error or a close text.
    return {kNodeClosed, kNodeClosed};
}

// Ends the connection in the client's books and returns the socket, which the caller must close or
// abort and delete; null if there was none. Calling it again when nothing is left just returns
// null.
QWebSocket* JsonRpcClient::shutDown(const ConnectionEnd& end, bool notify) {
    QWebSocket* socket = std::exchange(socket_, nullptr);
    // Cut off before the caller aborts or closes the socket, so its signals cannot re-enter this
    // client.
    if (socket) QObject::disconnect(socket, nullptr, this, nullptr);
    if (state_ == ConnectionState::disconnected && pending_.empty() && routes_.empty()) return socket;

    // Read before the state is overwritten: a connection that had stood was closed, one still
    // being set up failed.
    const auto kind = state_ == ConnectionState::connected ? RpcConnectionError::Kind::closed
                                                           : RpcConnectionError::Kind::failed;
    const bool changed = state_ != ConnectionState::disconnected;
    state_ = ConnectionState::disconnected;
    lastEnd_ = end;
    // The tables are emptied before anyone is told, so a callback that reaches this client, such
    // as subscriptionClosed, cannot change a map being walked below.
    auto pending = std::move(pending_);
    pending_.clear();
    auto routes = std::move(routes_);
    routes_.clear();
    unsent_.clear();
    early_.clear();

    for (auto& [id, entry] : pending) {
        // An abandoned request was already failed by its timeout, and nobody waits for it.
        if (!entry->abandoned) {
            entry->completion->fail(std::make_exception_ptr(RpcConnectionError(kind, entry->method, end)));
        }
    }
    for (auto& [key, weak] : routes) {
        // Routes hold weak references; a subscription that its owner has dropped needs no ending.
        if (auto subscription = weak.lock()) finishSubscription(*subscription);
    }
    // The last use of a member: after the signal only the local socket pointer is returned, so a
    // slot may delete the client.
    if (notify && changed) Q_EMIT stateChanged(state_);
    return socket;
}

QCoro::Task<> JsonRpcClient::disconnectFromNode() {
    // From here on the coroutine uses the socket and no member, because the client may be
    // destroyed during the wait. Requests have failed by now, before the handshake starts.
    QPointer<QWebSocket> socket = shutDown({"disconnected by the client", kWalletClosed}, true);
    if (!socket) co_return;
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        socket->close();
        // close can finish at once, or lead to the socket's deletion; waiting then would be for a
        // signal that has already passed.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            // Ends at the signal or after 2000 ms, so a node that does not answer the handshake
            // cannot hold up the caller.
            co_await qCoro(socket.data(), &QWebSocket::disconnected, kCloseWait);
        }
    }
    if (socket) socket->deleteLater();
}

// ---- frames ------------------------------------------------------------------

void JsonRpcClient::onTextMessage(const QString& text) {
    // Kept in a local because the reader gets a view into these bytes, not a copy.
    const QByteArray utf8 = text.toUtf8();
    RpcFrame frame = readRpcFrame(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    switch (frame.kind) {
    case RpcFrame::Kind::answer: handleAnswer(frame); return;
    case RpcFrame::Kind::notification: handleNotification(frame); return;
    case RpcFrame::Kind::ignored:
        qCWarning(lcRpc).nospace() << "ignored an RPC frame, " << frame.because.c_str() << ", " << utf8.size()
                                   << " bytes";
        return;
    case RpcFrame::Kind::unreadable: onUnreadableFrame(frame.because, utf8.size()); return;
    }
}

// Text that cannot be parsed and binary frames both end here and cost the whole connection:
// without an id the frame cannot be matched to a request, so all waiting ones fail with this
// reason. An ignored frame, by contrast, is logged and the connection stays.
void JsonRpcClient::onUnreadableFrame(const std::string& why, qsizetype bytes) {
    const std::string reason = "the node sent a frame the wallet cannot read: " + outsideText(why);
    qCWarning(lcRpc).nospace() << "closed the connection, " << reason.c_str() << " (" << bytes << " bytes)";
    const ConnectionEnd end{reason, std::string(kWalletClosed) + " because the node sent a frame the wallet cannot read (" +
                                        withoutFullStop(outsideText(why)) + ")"};
    if (QWebSocket* socket = shutDown(end, true)) {
        // Aborted rather than closed, so no further frames are awaited from this node.
        socket->abort();
        socket->deleteLater();
    }
}

void JsonRpcClient::handleAnswer(RpcFrame& frame) {
    auto it = pending_.find(frame.id);
    // Normal after a plain call timed out, hence a debug message and not a warning.
    if (it == pending_.end()) {
        qCDebug(lcRpc) << "ignored an RPC answer to an expired or unknown request";
        return;
    }
    // Taken out of the map first: the entry must no longer count in subscribeInFlight below, and
    // startRequest may add to the map meanwhile.
    std::unique_ptr<Pending> pending = std::move(it->second);
    pending_.erase(it);

    // The id was readable but the rest was no valid response, so this one request fails and the
    // connection stays.
    if (!frame.response) {
        if (!pending->abandoned) pending->completion->fail(std::make_exception_ptr(RpcProtocolError(pending->method)));
        return;
    }
    Answer answer;
    answer.response = std::move(*frame.response);

    const Json& result = answer.response.result;
    // Any other result type leaves the subscription null, which subscribeImpl reports as an
    // invalid response.
    if (pending->subscription && !answer.response.error && (result.is_string() || result.is_number_integer())) {
        const std::string key = subscriptionKey(result);
        // The caller has already been given its timeout error, so the node's new subscription is
        // cancelled and its early notifications dropped. The unsubscribe has no timeout and its
        // result is not awaited.
        if (pending->abandoned) {
            std::erase_if(early_, [&](const EarlyNotification& n) { return n.subscriptionKey == key; });
            startRequest(pending->subscription->unsubscribe, Json::array({result}), std::nullopt, std::nullopt);
        } else {
            auto subscription = makeSubscription(*pending->subscription, result);
            // The route must exist before the replay below, so that the subscription is registered
            // if delivery leads back into this client. The table holds it weakly; the answer
            // passes ownership on to the caller.
            routes_[key] = subscription;
            for (auto n = early_.begin(); n != early_.end();) {
                // Replayed in order of arrival. The method must match as well as the key, because
                // another kind of subscription could use the same id.
                if (n->subscriptionKey == key && n->method == subscription->methods().notification) {
                    deliverNotification(*subscription, std::move(n->result));
                    n = early_.erase(n);
                } else {
                    ++n;
                }
            }
            answer.subscription = std::move(subscription);
        }
    }
    // With no subscribe request outstanding, no coming answer can claim what is left, and keeping
    // it could feed a later subscription that gets the same id.
    if (!subscribeInFlight()) early_.clear();
    // Completing posts the resumption to the event loop, so the caller's coroutine does not run
    // inside this handler.
    if (!pending->abandoned) pending->completion->complete(std::move(answer));
}

void JsonRpcClient::handleNotification(RpcFrame& frame) {
    const std::string& methodName = frame.method;
    const std::string& key = frame.subscriptionKey;
    Json result = std::move(frame.result);

    if (auto route = routes_.find(key); route != routes_.end()) {
        auto subscription = route->second.lock();
        // The owner let go of the subscription without its route being removed; the stale route is
        // dropped on its first notification.
        if (!subscription) {
            routes_.erase(route);
        } else if (subscription->methods().notification == methodName) {
            deliverNotification(*subscription, std::move(result));
        } else {
            qCWarning(lcRpc) << "ignored a notification of another method for subscription" << key.c_str();
        }
        return;
    }
    // A node may notify before its subscribe answer has been handled, when the key is still
    // unknown. It is kept until handleAnswer can match it.
    if (subscribeInFlight()) {
        early_.push_back({methodName, key, std::move(result)});
        if (early_.size() > kMaxEarlyNotifications) early_.pop_front();
        return;
    }
    qCDebug(lcRpc) << "ignored a notification for no open subscription";
}

// Abandoned subscribe requests count too, since their answers are still to come and clear their
// own early notifications.
bool JsonRpcClient::subscribeInFlight() const {
    for (const auto& [id, pending] : pending_) {
        if (pending->subscription) return true;
    }
    return false;
}

void JsonRpcClient::subscriptionClosed(const Subscription& subscription) {
    // The key is built as in handleAnswer, so it finds the same route; later notifications for it
    // are then treated as belonging to no open subscription.
    routes_.erase(subscriptionKey(subscription.id()));
}

}  // namespace nuv::rpc
