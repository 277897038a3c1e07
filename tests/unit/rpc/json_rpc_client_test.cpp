// JsonRpcClient against an in-process wss server whose throwaway CAs and
// certificates are made with the openssl CLI at test time.
#include "rpc/json_rpc_client.h"
#include "rpc/rpc_big_integer.h"
#include "rpc/rpc_checks.h"

#include "support/deep_json.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace nuv::rpc {
namespace {

using namespace std::chrono_literals;

// Time bounds of what must succeed: generous, as a busy machine is slow, not wrong.
constexpr auto kWait = 30s;

using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::test::waitUntil;
using State = RpcClient::ConnectionState;

// Two throwaway CAs, each with a server certificate for 127.0.0.1/localhost,
// and one certificate of the first CA whose common name is 127.0.0.1 but
// whose only alternative name is another host.
class Pki {
public:
    // The certificates are made once, at first use, and shared by all tests of the process, since
    // each of them takes an openssl run. The directory with the keys is removed when the static
    // object is destroyed at exit.
    static Pki& get() {
        static Pki pki;
        return pki;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    bool ok() const { return ok_; }

private:
    // The chain stops at the first step that fails and leaves ok_ false. Its order matters: the
    // extension files must exist before a server certificate is made, and a CA before whatever it
    // signs.
    Pki() {
        ok_ = dir_.isValid() && writeExtensions() && makeCa("caA") && makeServer("serverA", "caA") &&
              makeCa("caB") && makeServer("serverB", "caB") &&
              makeServer("serverOtherSan", "caA", "other-san.ext");
    }
    // Runs openssl inside the temporary directory, so the relative file names in the arguments end
    // up there. A failure is recorded with openssl's own error text and returned as false; nothing
    // is thrown.
    bool run(const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.start(QStringLiteral("openssl"), args);
        // waitForFinished also returns false if the program could not be started, so a machine
        // without openssl ends up here too.
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << "openssl " << args.join(' ').toStdString() << ": "
                          << process.readAllStandardError().toStdString();
            return false;
        }
        return true;
    }
    bool writeExtensions() {
        // The two files differ in their alternative names only, so that a certificate refused for
        // its host cannot have been refused for its usage or its constraints.
        for (const auto& [name, altName] : {std::pair{"server.ext", "IP:127.0.0.1,DNS:localhost"},
                                           std::pair{"other-san.ext", "DNS:node.other.example"}}) {
            QFile file(path(name));
            if (!file.open(QIODevice::WriteOnly)) return false;
            file.write(QByteArray("subjectAltName=") + altName +
                       "\n"
                       "basicConstraints=CA:FALSE\n"
                       "keyUsage=critical,digitalSignature\n"
                       "extendedKeyUsage=serverAuth\n");
        }
        return true;
    }
    // A self-signed CA valid for two days, enough for a test run. Its key is stored without a
    // passphrase (-nodes), as nobody is there to type one.
    bool makeCa(const QString& name) {
        return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                    "2", "-keyout", name + ".key", "-out", name + ".pem", "-subj", "/CN=Nuv throwaway " + name,
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    }
    bool makeServer(const QString& name, const QString& ca, const QString& extensions = "server.ext") {
        return run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    name + ".key", "-out", name + ".csr", "-subj", "/CN=127.0.0.1"}) &&
               run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-days", "2", "-out", name + ".pem", "-extfile", extensions});
    }

    QTemporaryDir dir_;
    bool ok_ = false;
};

// A wss node stand-in: records every request and lets the test answer them.
class TestNode : public QObject {
public:
    // Sets up TLS, connects the handlers and then listens, in that order, so that no client can
    // arrive before the certificate and the handlers are in place. The argument picks the
    // certificate the node shows: serverA suits a client that trusts caA.
    explicit TestNode(const QString& server = "serverA") : server_("nuv test node", QWebSocketServer::SecureMode) {
        Pki& pki = Pki::get();
        QFile certFile(pki.path(server + ".pem"));
        QFile keyFile(pki.path(server + ".key"));
        certFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
        // This concerns only the server's side: it asks its clients for no certificate. The
        // client's check of the node is not touched by it.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(tls);  // before listen()
        QObject::connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            // Takes all waiting connections, as more than one may be queued by the time the signal
            // is handled.
            while (QWebSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);  // the caller owns accepted sockets
                sockets_.push_back(socket);
                QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                    auto frame = parseRpcJson(text.toStdString());
                    // Inside a lambda a failed ASSERT leaves only the lambda: the test is marked
                    // as failed but goes on, and the frame is not recorded.
                    ASSERT_TRUE(frame.has_value());
                    // Recorded before the handler runs, so a handler or a test that looks at
                    // requests finds the current one in it.
                    requests.push_back(*frame);
                    if (onRequest) onRequest(*frame);
                });
            }
        });
        // Port 0 lets the system choose a free port, so that tests running side by side do not
        // collide; url() asks for the chosen one.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }

    QUrl url() const { return QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(server_.serverPort())); }

    // Sends the text exactly as given, with no check that it is JSON, to the client that connected
    // last. Needs an accepted connection, which a recorded request proves.
    void sendRaw(const std::string& text) {
        ASSERT_FALSE(sockets_.empty());
        sockets_.back()->sendTextMessage(QString::fromStdString(text));
    }
    void sendBinary(const QByteArray& bytes) {
        ASSERT_FALSE(sockets_.empty());
        sockets_.back()->sendBinaryMessage(bytes);
    }
    // Echoes the id of the request, the only link between the two. It can therefore be used in any
    // order and long after the request came.
    void answer(const Json& request, const Json& result) {
        sendRaw(dumpRpcJson(Json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", result}}));
    }
    // The subscription id is Json because nodes use both kinds: the tests send the string "s1" and
    // the number 7.
    void notify(const std::string& method, const Json& subscription, const Json& result) {
        sendRaw(dumpRpcJson(Json{{"jsonrpc", "2.0"},
                                 {"method", method},
                                 {"params", {{"subscription", subscription}, {"result", result}}}}));
    }
    void closeClients() {
        for (QWebSocket* socket : sockets_) socket->close();
    }
    // Requests of one method in the order they arrived, as copies, so a test may keep them while
    // further requests come in.
    std::vector<Json> requestsOf(const std::string& method) const {
        std::vector<Json> out;
        for (const auto& r : requests) {
            if (r["method"] == method) out.push_back(r);
        }
        return out;
    }

    std::vector<Json> requests;
    // Called from the event loop for each request, often with a lambda that captures the node
    // itself. When it is not set, requests are only recorded and stay unanswered until the test
    // answers them.
    std::function<void(const Json&)> onRequest;

private:
    QWebSocketServer server_;
    // Not owners: the sockets are children of the node and are destroyed with it.
    std::vector<QWebSocket*> sockets_;
};

class JsonRpcClientTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing openssl shows up as that
    // and not as a row of TLS errors.
    void SetUp() override { ASSERT_TRUE(Pki::get().ok()); }

    // Returns without waiting for the connection: requests made right away are held by the client
    // until it is open. An empty CA name leaves the client with the system's CAs alone.
    std::unique_ptr<JsonRpcClient> openClient(const TestNode& node, const QString& ca = "caA") {
        JsonRpcClientOptions options;
        if (!ca.isEmpty()) options.extraCaFile = Pki::get().path(ca + ".pem");
        auto client = std::make_unique<JsonRpcClient>(node.url(), clock, options);
        // Connected before open(), because the first state, connecting, would otherwise be missed.
        QObject::connect(client.get(), &RpcClient::stateChanged, [this](State s) { states.push_back(s); });
        client->open();
        return client;
    }

    // Every time-out of the clients runs on it: it moves only when told.
    test::FakeClock clock;
    // Filled by every client that openClient makes during one test, so a test that opens several
    // in a loop has to clear it before comparing.
    std::vector<State> states;
};

// Runs the task to its end and returns the exception it threw, as a copy, so that its fields can
// be checked. An exception of another type passes through and fails the test, and so does a task
// that succeeds.
template <typename E, typename T>
E failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task), kWait);
    } catch (const E& e) {
        return e;
    }
    throw std::runtime_error("the task did not fail as expected");
}

TEST_F(JsonRpcClientTest, AnswersAreMatchedByIdInAnyOrder) {
    TestNode node;
    auto client = openClient(node);
    // All three are asked before the connection is up and must go out, in this order, once it is.
    auto chain = client->request("system_chain", Json::array(), kWait);
    auto hash = client->request("chain_getBlockHash", Json::array({0}), kWait);
    // Null parameters must reach the node as an empty array, which the loop below checks for every
    // request.
    auto header = client->request("chain_getHeader", nullptr, kWait);
    ASSERT_TRUE(waitUntil([&] { return node.requests.size() == 3; }));

    for (const auto& r : node.requests) {
        EXPECT_EQ(r["jsonrpc"], "2.0");
        EXPECT_TRUE(r["params"].is_array());
    }
    EXPECT_EQ(node.requests[1]["params"], Json::array({0}));
    // Ids have to grow from one request to the next; a reused id could hand an answer to the wrong
    // request.
    EXPECT_LT(node.requests[0]["id"].get<std::uint64_t>(), node.requests[1]["id"].get<std::uint64_t>());
    EXPECT_LT(node.requests[1]["id"].get<std::uint64_t>(), node.requests[2]["id"].get<std::uint64_t>());
    // Answered from last to first, each with its own method name as the result: if the client
    // matched by arrival, chain_getBlockHash would receive "chain_getHeader".
    for (auto it = node.requests.rbegin(); it != node.requests.rend(); ++it) node.answer(*it, (*it)["method"]);

    EXPECT_EQ(runTask(std::move(hash), kWait), "chain_getBlockHash");
    EXPECT_EQ(runTask(std::move(chain), kWait), "system_chain");
    EXPECT_EQ(runTask(std::move(header), kWait), "chain_getHeader");
    EXPECT_EQ(states, (std::vector<State>{State::connecting, State::connected}));
}

TEST_F(JsonRpcClientTest, ErrorAnswersKeepCodeMessageAndData) {
    TestNode node;
    node.onRequest = [&](const Json& r) {
        node.sendRaw(dumpRpcJson(Json{{"jsonrpc", "2.0"},
                                      {"id", r["id"]},
                                      {"error",
                                       {{"code", 1010},
                                        {"message", "Invalid Transaction"},
                                        {"data", "Transaction has a bad signature"}}}}));
    };
    auto client = openClient(node);

    // request() turns an error answer into an exception that keeps the three parts apart; what()
    // joins code, message and data with colons.
    auto error = failureOf<RpcError>(client->request("author_submitExtrinsic", Json::array({"0x00"}), kWait));
    EXPECT_EQ(error.code(), 1010);
    EXPECT_EQ(error.message(), "Invalid Transaction");
    EXPECT_EQ(error.data(), "Transaction has a bad signature");
    EXPECT_STREQ(error.what(), "RPC error 1010: Invalid Transaction: Transaction has a bad signature");

    // call() hands the error back inside the answer instead.
    RpcResponse answer = runTask(client->call("payment_queryInfo", Json::array({"0x00"}), kWait), kWait);
    ASSERT_TRUE(answer.error.has_value());
    EXPECT_EQ(answer.error->code, 1010);
    // Error and result exclude each other: with an error set, the result stays null.
    EXPECT_TRUE(answer.result.is_null());
}

TEST_F(JsonRpcClientTest, ResultsKeepExactIntegersAndNullStaysDistinct) {
    TestNode node;
    node.onRequest = [&](const Json& r) {
        // The answers are put together as text, so the long numbers reach the client digit by
        // digit, with no JSON library on the node's side that could change them.
        const auto id = std::to_string(r["id"].get<std::uint64_t>());
        if (r["method"] == "payment_queryInfo") {
            node.sendRaw(R"({"jsonrpc":"2.0","id":)" + id +
                         R"(,"result":{"partialFee":340282366920938463463374607431768211455,)"
                         R"("between":9007199254740993,"text":"0x1f"}})");
        } else if (r["params"][0] == "0x01") {
            node.sendRaw(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":null})");
        } else {
            node.sendRaw(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":5})");
        }
    };
    auto client = openClient(node);

    Json info = runTask(client->request("payment_queryInfo", Json::array({"0x00"}), kWait), kWait);
    // This is 2^128 - 1, the largest unsigned 128-bit value. It arrives as a bare JSON number, not
    // as a string, and must not pass through a double on its way.
    EXPECT_EQ(readUnsignedBigInt(info["partialFee"], "partialFee"),
              BigUint("340282366920938463463374607431768211455"));
    // 2^53 + 1 is the first whole number a double cannot hold; it would come back as
    // 9007199254740992.
    EXPECT_EQ(readUnsignedBigInt(info["between"], "between"), BigUint("9007199254740993"));
    // Hex text is accepted for the same kind of field: 0x1f is 31.
    EXPECT_EQ(readUnsignedBigInt(info["text"], "text"), 31);

    RpcResponse absent = runTask(client->call("state_getStorage", Json::array({"0x01"}), kWait), kWait);
    // A null result is a successful answer that says "no value". It must be neither an error nor
    // the same as a result of the wrong type, such as the 5 below, which throws.
    EXPECT_FALSE(absent.error.has_value());
    EXPECT_FALSE(optionalString(absent, "state_getStorage").has_value());
    RpcResponse wrongType = runTask(client->call("state_getStorage", Json::array({"0x02"}), kWait), kWait);
    EXPECT_THROW(optionalString(wrongType, "state_getStorage"), StateError);
}

// Time-outs run on the client's clock: a request answered before its bound
// is not failed however long that took, one that reaches it fails naming the
// method (for the user: what the node left unanswered, for how long), and
// its late answer is harmless.
TEST_F(JsonRpcClientTest, TimeOutsRunOnTheClientsClockAndNameTheMethod) {
    TestNode node;
    auto client = openClient(node);
    auto metadata = client->request("state_getMetadata", Json::array(), 20s);
    auto chain = client->request("system_chain", Json::array(), 20s);
    ASSERT_TRUE(waitUntil([&] { return node.requests.size() == 2; }));
    // Up to here 19 of the 20 seconds have passed on the fake clock, so both requests are still
    // within their bound.
    clock.advance(19s);
    node.answer(node.requests[1], "Nuv");
    EXPECT_EQ(runTask(std::move(chain), kWait), "Nuv") << "answered within its bound";

    // 19 s + 1 s is exactly the bound, and reaching it already counts as timed out.
    clock.advance(1s);
    auto timeout = failureOf<RpcTimeoutError>(std::move(metadata));
    EXPECT_EQ(timeout.method(), "state_getMetadata");
    EXPECT_STREQ(timeout.what(), "RPC request state_getMetadata timed out after 20000 ms.");
    EXPECT_EQ(printedText(timeout), "The node did not answer for 20 seconds while the wallet read the runtime metadata.");

    // The request with this id is gone by now. The answer must be dropped without harm to the
    // connection, which the next request proves by using it.
    node.answer(node.requests[0], "0x6d657461");  // the late answer
    node.onRequest = [&](const Json& r) { node.answer(r, "Nuv"); };
    EXPECT_EQ(runTask(client->request("system_chain", Json::array(), kWait), kWait), "Nuv");

    // No time left: fails at once and sends nothing.
    EXPECT_THROW(runTask(client->request("system_health", Json::array(), 0ms), kWait), RpcTimeoutError);
    // Gives a request sent by mistake time to arrive before the count is checked. The three
    // expected are the metadata request and the two for the chain's name.
    spinFor(50ms);
    EXPECT_EQ(node.requests.size(), 3u);
    EXPECT_TRUE(client->isConnected());
}

TEST_F(JsonRpcClientTest, ServerClosingFailsEveryPendingRequestAtOnce) {
    TestNode node;
    auto client = openClient(node);
    std::vector<QCoro::Task<Json>> tasks;
    for (const char* method : {"chain_getBlock", "state_getMetadata", "system_health"}) {
        // The 60 seconds run on the fake clock, which nobody advances here, so only the closing
        // itself can end these requests.
        tasks.push_back(client->request(method, Json::array(), 60s));
    }
    ASSERT_TRUE(waitUntil([&] { return node.requests.size() == 3; }));
    node.closeClients();

    // Real time, unlike the fixture's fake clock of the same name: all three must fail within 3
    // seconds of the closing.
    QElapsedTimer clock;
    clock.start();
    for (auto& task : tasks) {
        auto error = failureOf<RpcConnectionError>(std::move(task));
        EXPECT_EQ(error.kind(), RpcConnectionError::Kind::closed);
        EXPECT_NE(std::string(error.what()).find("closed before"), std::string::npos) << error.what();
    }
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(client->state(), State::disconnected);
    EXPECT_EQ(states, (std::vector<State>{State::connecting, State::connected, State::disconnected}));

    // A request made after the end has the kind notOpen, as it was never sent; those above have
    // closed, as the node may already have acted on them.
    auto refused = failureOf<RpcConnectionError>(client->request("system_health", Json::array(), kWait));
    EXPECT_EQ(refused.kind(), RpcConnectionError::Kind::notOpen);
}

// A node may send notifications before the answer that tells the client the subscription's id. The
// client has to keep them until the id is known and then deliver them first.
TEST_F(JsonRpcClientTest, SubscriptionKeepsNotificationsFromBeforeAndAfterItsAnswer) {
    TestNode node;
    const std::string update = "author_extrinsicUpdate";
    node.onRequest = [&](const Json& r) {
        if (r["method"] == "author_submitAndWatchExtrinsic") {
            node.notify(update, "s1", "ready");  // before the subscribe answer
            // Carries the id of no subscription of this client, so it must not show up between
            // "ready" and the broadcast below.
            node.notify(update, "other", "future");
            node.answer(r, "s1");
            node.notify(update, "s1", Json{{"broadcast", Json::array({"peer"})}});
            node.notify(update, "s1", Json{{"inBlock", "0x01"}});
        } else if (r["method"] == "author_unwatchExtrinsic") {
            node.answer(r, true);
            // Comes after the unsubscribe answer and must be dropped, as the end of this test
            // checks.
            node.notify(update, "s1", Json{{"finalized", "0x01"}});  // after unsubscribing
        }
    };
    auto client = openClient(node);

    auto sub = runTask(client->subscribe(kExtrinsicWatch, Json::array({"0xabcd"}), kWait), kWait);
    EXPECT_EQ(sub->id(), "s1");
    EXPECT_EQ(runTask(sub->next(kWait), kWait), Json("ready"));
    EXPECT_EQ(runTask(sub->next(kWait), kWait), (Json{{"broadcast", Json::array({"peer"})}}));
    EXPECT_EQ(runTask(sub->next(kWait), kWait), (Json{{"inBlock", "0x01"}}));
    // Waiting runs on the client's clock too.
    auto waiting = sub->next(5s);
    clock.advance(5s);
    const auto silent = failureOf<RpcTimeoutError>(std::move(waiting));
    // The error names the method of the notifications that did not come, not that of the subscribe
    // request, which was answered.
    EXPECT_EQ(silent.method(), "author_extrinsicUpdate");

    EXPECT_TRUE(runTask(sub->unsubscribe(kWait), kWait));
    auto unwatch = node.requestsOf("author_unwatchExtrinsic");
    ASSERT_EQ(unwatch.size(), 1u);
    EXPECT_EQ(unwatch[0]["params"], Json::array({"s1"}));
    // Lets the late "finalized" notification arrive first, so that the nullopt below proves it was
    // dropped and not merely still under way.
    spinFor(50ms);
    EXPECT_FALSE(sub->isActive());
    // A subscription that has ended gives nullopt at once, with no bound needed.
    EXPECT_EQ(runTask(sub->next(), kWait), std::nullopt);
}

TEST_F(JsonRpcClientTest, ListenerGetsQueuedThenLaterNotificationsInOrder) {
    TestNode node;
    node.onRequest = [&](const Json& r) {
        if (r["method"] == "chain_subscribeFinalizedHeads") {
            node.answer(r, 7);  // numeric ids route as well
            node.notify("chain_finalizedHead", 7, 1);
            node.notify("chain_finalizedHead", 7, 2);
        }
    };
    auto client = openClient(node);
    const SubscriptionMethods heads{"chain_subscribeFinalizedHeads", "chain_finalizedHead",
                                    "chain_unsubscribeFinalizedHeads"};
    auto sub = runTask(client->subscribe(heads, Json::array(), kWait), kWait);
    std::vector<Json> seen;
    // Notifications 1 and 2 may be queued already when the listener is set; it must get them
    // before 3, so that nothing is lost or reordered at the switch from queue to listener.
    sub->setListener([&](const Json& n) { seen.push_back(n); });
    node.notify("chain_finalizedHead", 7, 3);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<Json>{1, 2, 3}));

    // Dropping the last owner cancels it at the node.
    sub.reset();
    ASSERT_TRUE(waitUntil([&] { return node.requestsOf("chain_unsubscribeFinalizedHeads").size() == 1; }));
    EXPECT_EQ(node.requestsOf("chain_unsubscribeFinalizedHeads")[0]["params"], Json::array({7}));
}

TEST_F(JsonRpcClientTest, RefusedOrAbandonedSubscriptionsLeaveNothingOpen) {
    TestNode node;
    node.onRequest = [&](const Json& r) {
        if (r["method"] == "author_submitAndWatchExtrinsic" && r["params"][0] == "0xbad") {
            node.sendRaw(dumpRpcJson(Json{{"jsonrpc", "2.0"},
                                          {"id", r["id"]},
                                          {"error", {{"code", 1010}, {"message", "Invalid Transaction"}}}}));
        }
    };
    auto client = openClient(node);
    // A refused subscribe gives the node's own error. No subscription exists at the node, so there
    // is nothing to cancel.
    auto refused = failureOf<RpcError>(client->subscribe(kExtrinsicWatch, Json::array({"0xbad"}), kWait));
    EXPECT_EQ(refused.code(), 1010);

    // No answer in time; the subscription that the late answer yields is cancelled.
    auto watch = client->subscribe(kExtrinsicWatch, Json::array({"0x01"}), 20s);
    // Two, because the refused request above was recorded as well; the one meant here is therefore
    // subscribe[1].
    ASSERT_TRUE(waitUntil([&] { return node.requestsOf("author_submitAndWatchExtrinsic").size() == 2; }));
    clock.advance(20s);
    auto timeout = failureOf<RpcTimeoutError>(std::move(watch));
    EXPECT_EQ(timeout.method(), "author_submitAndWatchExtrinsic");
    auto subscribe = node.requestsOf("author_submitAndWatchExtrinsic");
    // The early notification shows that one which comes for an abandoned subscription does not
    // disturb the cancelling that follows.
    node.notify("author_extrinsicUpdate", "late", "ready");
    node.answer(subscribe[1], "late");
    // Nobody holds this subscription any more, so the client has to cancel it itself; otherwise
    // the node would go on sending for it until the connection ends.
    ASSERT_TRUE(waitUntil([&] { return node.requestsOf("author_unwatchExtrinsic").size() == 1; }));
    EXPECT_EQ(node.requestsOf("author_unwatchExtrinsic")[0]["params"], Json::array({"late"}));
}

TEST_F(JsonRpcClientTest, DisconnectFailsPendingRequestsAndEndsSubscriptions) {
    TestNode node;
    node.onRequest = [&](const Json& r) {
        if (r["method"] == "author_submitAndWatchExtrinsic") node.answer(r, "s1");
    };
    auto client = openClient(node);
    auto sub = runTask(client->subscribe(kExtrinsicWatch, Json::array({"0x01"}), kWait), kWait);
    // The handler answers only the subscribe request, so this one is sure to be in flight when the
    // client disconnects.
    auto pending = client->request("chain_getBlock", Json::array({"0x01"}), 60s);
    ASSERT_TRUE(waitUntil([&] { return node.requests.size() == 2; }));

    runTask(client->disconnectFromNode(), kWait);
    EXPECT_EQ(client->state(), State::disconnected);
    EXPECT_EQ(failureOf<RpcConnectionError>(std::move(pending)).kind(), RpcConnectionError::Kind::closed);
    // A subscription ends quietly with nullopt where a pending request fails with an exception:
    // for the reader of a stream the end is a normal result.
    EXPECT_EQ(runTask(sub->next(kWait), kWait), std::nullopt);
    EXPECT_FALSE(sub->isActive());
    runTask(client->disconnectFromNode(), kWait);  // again: harmless
}

TEST_F(JsonRpcClientTest, DestroyingTheClientFailsWhatIsPending) {
    TestNode node;
    node.onRequest = [&](const Json& r) {
        if (r["method"] == "author_submitAndWatchExtrinsic") node.answer(r, "s1");
    };
    auto client = openClient(node);
    auto sub = runTask(client->subscribe(kExtrinsicWatch, Json::array({"0x01"}), kWait), kWait);
    auto pending = client->request("state_getMetadata", Json::array(), 60s);
    ASSERT_TRUE(waitUntil([&] { return node.requests.size() == 2; }));

    // The subscription and the task both outlive the client. Neither may reach back into the
    // destroyed object: the task fails with a reason of its own, and the subscription behaves like
    // one that has ended.
    client.reset();
    auto error = failureOf<RpcConnectionError>(std::move(pending));
    EXPECT_NE(std::string(error.what()).find("destroyed"), std::string::npos) << error.what();
    EXPECT_FALSE(sub->isActive());
    EXPECT_EQ(runTask(sub->next(), kWait), std::nullopt);
    EXPECT_FALSE(runTask(sub->unsubscribe(), kWait));  // nothing left to ask
}

// Frames the client reads whole but that answer no request of its own are
// dropped: a late answer to a request that timed out is one of them.
TEST_F(JsonRpcClientTest, ReadableFramesThatAnswerNoRequestAreIgnored) {
    TestNode node;
    node.onRequest = [&](const Json& r) {
        const auto id = std::to_string(r["id"].get<std::uint64_t>());
        // Valid JSON in every case but of no use: an array, an empty object, a bare number, an id
        // never given out, an id of the wrong type, and notifications whose parameters are missing
        // or not an object.
        for (const std::string junk :
             {"[1,2]", "{}", "7", R"({"id":999999,"result":1})", R"({"id":"x","result":1})",
              R"({"jsonrpc":"2.0","method":"author_extrinsicUpdate"})",
              R"({"jsonrpc":"2.0","method":"author_extrinsicUpdate","params":[1]})"}) {
            node.sendRaw(junk);
        }
        // Sent last on the same connection. Frames arrive in order, so the client has dealt with
        // all of the above by the time it sees this answer.
        node.sendRaw(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":"ok"})");
    };
    auto client = openClient(node);
    EXPECT_EQ(runTask(client->request("system_chain", Json::array(), kWait), kWait), "ok");
    EXPECT_TRUE(client->isConnected());
}

// A frame the reader refuses may have been the answer to any request in
// flight: the connection closes, and every request and subscription ends at
// once with the reader's own reason instead of waiting for its time-out.
TEST_F(JsonRpcClientTest, AFrameTheWalletCannotReadClosesTheConnectionWithTheReadersReason) {
    // Asks the reader itself for its reason, so the expected text follows its wording. If it could
    // read the text after all, "(read)" comes back and the comparison fails.
    const auto readersReason = [](const std::string& text) {
        try {
            (void)readJsonText(text);
        } catch (const JsonTextError& e) {
            return std::string(e.what());
        }
        return std::string("(read)");
    };
    // Left without its closing brace, so that a case can add one more member before it: the answer
    // itself is fine and only the addition makes the frame unreadable.
    const std::string answer = R"({"jsonrpc":"2.0","id":2,"result":"0x00")";
    const struct {
        const char* name;
        std::string frame;
        std::string reason;
    } cases[] = {
        {"a valid answer with a member nested 513 deep", answer + ",\"deep\":" + test::nestedArrays(513) + "}",
         "the JSON text nests deeper than 512 levels."},
        {"text that is not JSON", "not json", readersReason("not json")},
        {"a number out of range", answer + ",\"n\":1e999}", readersReason("1e999")},
        {"a binary frame", "", "the frame is binary, not JSON text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestNode node;
        node.onRequest = [&](const Json& r) {
            if (r["method"] == "author_submitAndWatchExtrinsic") node.answer(r, "s1");
        };
        // The vector belongs to the fixture and still holds the states of the case before; the
        // exact comparison below needs it empty.
        states.clear();
        auto client = openClient(node);
        auto sub = runTask(client->subscribe(kExtrinsicWatch, Json::array({"0x01"}), kWait), kWait);
        auto metadata = client->request("state_getMetadata", Json::array(), 60s);
        auto health = client->request("system_health", Json::array(), 60s);
        // All three requests must have arrived before the bad frame is sent, so that two of them
        // are truly in flight when it comes.
        ASSERT_TRUE(waitUntil([&] { return node.requests.size() == 3; }));
        // An empty frame text marks the binary case: complete and valid JSON, sent as a binary
        // message. It is refused for its kind alone.
        if (c.frame.empty()) {
            node.sendBinary(QByteArray(answer.c_str()) + "}");
        } else {
            node.sendRaw(c.frame);
        }

        const std::string reason = "the node sent a frame the wallet cannot read: " + c.reason;
        // Held by pointer because a task cannot be copied and each one is moved out when it is
        // awaited.
        for (QCoro::Task<Json>* task : {&metadata, &health}) {
            auto error = failureOf<RpcConnectionError>(std::move(*task));
            EXPECT_EQ(error.kind(), RpcConnectionError::Kind::closed);
            EXPECT_EQ(error.reason(), reason);
        }
        // The reason stays readable on the client after the connection has gone, for whoever asks
        // later and had no request in flight.
        EXPECT_EQ(client->lastError(), reason);
        EXPECT_EQ(client->state(), State::disconnected);
        EXPECT_EQ(states, (std::vector<State>{State::connecting, State::connected, State::disconnected}));
        EXPECT_EQ(runTask(sub->next(kWait), kWait), std::nullopt) << "the subscription ended";
    }
}

TEST_F(JsonRpcClientTest, TlsVerificationStaysOnAndTheExtraCaIsTrusted) {
    struct Case {
        const char* server;
        const char* extraCa;
        bool accepted;
    };
    const Case cases[] = {
        {"serverA", "", false},     // the system's CAs do not know the throwaway CA
        {"serverB", "caA", false},  // the extra CA does not vouch for another CA's certificate
        {"serverA", "caA", true},
        // Names only another host; its common name 127.0.0.1 must not count.
        {"serverOtherSan", "caA", false},
        {"serverOtherSan", "caA", false},
        {"serverOtherSan", "caA", false},
    };
    // Each case has its own node and client, because the certificate and the trusted CA are fixed
    // when they are made.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " with CA '" + c.extraCa + "'");
        TestNode node(c.server);
        node.onRequest = [&](const Json& r) { node.answer(r, Json{{"peers", 0}}); };
        auto client = openClient(node, c.extraCa);
        auto health = client->request("system_health", Json::array(), kWait);
        if (c.accepted) {
            EXPECT_EQ(runTask(std::move(health), kWait), (Json{{"peers", 0}}));
        } else {
            auto error = failureOf<RpcConnectionError>(std::move(health));
            // The kind is failed, not closed, since the connection never opened.
            EXPECT_EQ(error.kind(), RpcConnectionError::Kind::failed);
            EXPECT_NE(std::string(error.what()).find("TLS"), std::string::npos) << error.what();
            EXPECT_EQ(client->state(), State::disconnected);
            // Checks that the request, which was waiting for the connection, was not sent to a
            // node the client had refused.
            EXPECT_TRUE(node.requests.empty());
        }
    }
}

TEST_F(JsonRpcClientTest, OpenRefusesPlainUrlsAndUnusableCaFiles) {
    // Both are refused by open() itself with an exception, before any connection is tried: the
    // first for its scheme, the second because it names no host.
    EXPECT_THROW(JsonRpcClient(QUrl("ws://127.0.0.1:9944"), clock).open(), ArgumentError);
    EXPECT_THROW(JsonRpcClient(QUrl("wss://"), clock).open(), ArgumentError);
    // A CA file that was asked for but cannot be read is an error. Going on without it would show
    // up only later, as a certificate that is not accepted.
    JsonRpcClient missingCa(QUrl("wss://127.0.0.1:9944"), clock, {Pki::get().path("no-such-ca.pem")});
    EXPECT_THROW(missingCa.open(), ArgumentError);
    EXPECT_EQ(missingCa.state(), State::disconnected);
}

TEST_F(JsonRpcClientTest, TheHostIsMatchedByAlternativeNamesBeforeTheCommonName) {
    // fromPath gives a list; value(0) yields a null certificate if the file could not be read, and
    // the cases that expect a match would then fail.
    auto certificate = [](const QString& name) {
        return QSslCertificate::fromPath(Pki::get().path(name + ".pem"), QSsl::Pem).value(0);
    };
    const QSslCertificate both = certificate("serverA");        // IP:127.0.0.1, DNS:localhost
    const QSslCertificate other = certificate("serverOtherSan");  // DNS:node.other.example, CN 127.0.0.1
    const QSslCertificate caOnly = certificate("caA");           // no alternative names, CN only
    const struct {
        const QSslCertificate& cert;
        const char* host;
        bool named;
    } cases[] = {
        {both, "127.0.0.1", true},           {both, "localhost", true},
        {both, "LOCALHOST", true},           {both, "127.0.0.2", false},
        {other, "127.0.0.1", false},         {other, "node.other.example", true},
        {other, "x.node.other.example", false},
        {caOnly, "Nuv throwaway caA", true}, {caOnly, "127.0.0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonRpcClient::certificateNamesHost(c.cert, c.host), c.named) << c.host;
    }
    // A null certificate names no host, so a missing one cannot pass as a match.
    EXPECT_FALSE(JsonRpcClient::certificateNamesHost(QSslCertificate(), "127.0.0.1"));
}

// A wss endpoint written by hand, to send what no well-behaved server would:
// TLS with serverA's certificate and the WebSocket upgrade; what it does with
// the client's bytes after the upgrade is its subclass's.
class HandWrittenNode : public QTcpServer {
public:
    HandWrittenNode() { EXPECT_TRUE(listen(QHostAddress::LocalHost, 0)); }
    QUrl url() const { return QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(serverPort())); }

protected:
    // A connection's socket, before its encryption starts: for signals of its own.
    virtual void watch(QSslSocket*) {}
    // Bytes from the client after the upgrade: its first request, its close
    // frame and the like.
    virtual void onClientBytes(QSslSocket* socket) = 0;

    // Called by QTcpServer with the bare descriptor of a new connection. The signals are connected
    // and the subclass is told before encryption starts, so that none of them is missed.
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(Pki::get().path("serverA.pem"));
        socket->setPrivateKey(Pki::get().path("serverA.key"), QSsl::Ec);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onRead(socket); });
        watch(socket);
        socket->startServerEncryption();
    }

private:
    // Before the upgrade this collects the client's HTTP request, afterwards it only reports that
    // bytes came.
    void onRead(QSslSocket* socket) {
        if (upgraded_) {
            // The client's frames are masked and are not decoded here. They are read and thrown
            // away to empty the buffer; the subclasses need to know only that something arrived.
            socket->readAll();
            onClientBytes(socket);
            return;
        }
        buffer_ += socket->readAll();
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        // The request may come in several pieces; without the blank line that ends it, wait for
        // the next one.
        if (end < 0) return;
        QByteArray key;
        for (const QByteArray& line : buffer_.left(end).split('\n')) {
            // 18 is the length of "sec-websocket-key:". Header names may be in any case, hence the
            // lower-case copy for the comparison, while the key itself is taken from the unchanged
            // line. trimmed() also removes the carriage return left by splitting at the line feed.
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
        }
        // The WebSocket handshake asks for this proof: the client's key followed by a GUID fixed
        // in the protocol, hashed with SHA-1 and written in base64. A client drops the connection
        // if it does not match.
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
        upgraded_ = true;
        buffer_.clear();
    }

    QByteArray buffer_;
    // Kept for the server and not for each socket, so one node serves a single connection, which
    // is how the tests use it.
    bool upgraded_ = false;
};

// One text frame that announces 100 MiB and then streams it, as fast as the
// client reads, while counting what it got out.
class HugeFrameNode : public HandWrittenNode {
public:
    // 104857600 bytes, far above the 16 MiB the client accepts, so a client that stops early
    // differs clearly from one that reads on.
    static constexpr std::uint64_t kFrameBytes = 100ull * 1024 * 1024;

    // Payload bytes handed to the socket, without the frame's header. Some of them may still be in
    // its buffers, so the client has received at most this many.
    std::uint64_t sent = 0;
    bool closed = false;

protected:
    // pump() runs whenever either layer's buffer shrinks, so sending follows the pace of the
    // client's reading: if the client stops, the signals stop and so does the stream.
    void watch(QSslSocket* socket) override {
        connect(socket, &QSslSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this] { closed = true; });
    }

    void onClientBytes(QSslSocket* socket) override {
        if (streaming_) return;  // the client's close frame and the like
        // The first request came: answer it with the huge frame.
        streaming_ = true;
        QByteArray header;
        // 0x81 is a final text frame; 0x7F says that the length follows in eight bytes and that
        // the payload is not masked.
        header.append(char(0x81)).append(char(0x7F));
        // The length goes out with its highest byte first: 100 MiB is 0x06400000, so the eight
        // bytes are 00 00 00 00 06 40 00 00.
        for (int shift = 56; shift >= 0; shift -= 8) header.append(char((kFrameBytes >> shift) & 0xFF));
        socket->write(header);
        // The payload begins as a proper answer, and pump() ends it as one, so the size is the
        // only thing wrong with the frame.
        const QByteArray head = R"({"jsonrpc":"2.0","id":1,"result":")";
        socket->write(head);
        sent = std::uint64_t(head.size());
        pump(socket);
    }

private:
    // Tops up the socket with letters and, at the very end, closes the JSON string and object.
    // Called again after each write, it goes on from sent.
    void pump(QSslSocket* socket) {
        if (!streaming_ || socket->state() != QAbstractSocket::ConnectedState) return;
        static const QByteArray chunk(1024 * 1024, 'a');
        // Both buffers: the TLS layer moves what is written on at once.
        while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < chunk.size() && sent + 2 < kFrameBytes) {
            const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(chunk.size()), kFrameBytes - 2 - sent);
            socket->write(chunk.constData(), qint64(n));
            sent += n;
        }
        // True once only: adding 2 brings sent to the full size, and the condition no longer holds
        // on a later call.
        if (sent + 2 == kFrameBytes) {
            socket->write("\"}");
            sent += 2;
        }
    }

    bool streaming_ = false;
};

// A node that answers the first request with bytes of its own, written to the
// socket as they are (frames the test builds by hand), or closes the TCP
// connection without a close frame.
class RawFrameNode : public HandWrittenNode {
public:
    // The reply is sent once, after the first bytes that follow the upgrade. An empty reply means
    // dropping the connection.
    explicit RawFrameNode(QByteArray reply) : reply_(std::move(reply)) {}

    // A frame from the node: never masked.
    static QByteArray frame(unsigned char opcode, const QByteArray& payload) {
        QByteArray bytes;
        // 0x80 marks the frame as final. The length fits in this one byte only below 126, because
        // 126 and 127 announce a longer length field.
        bytes.append(char(0x80 | opcode)).append(char(payload.size()));  // short payloads only
        return bytes + payload;
    }
    // A close frame's payload is a two-byte code, high byte first, and then the reason: 1001 goes
    // out as 03 E9. The two bytes count towards the short payload that frame() can write.
    static QByteArray closeFrame(std::uint16_t code, const QByteArray& reason) {
        QByteArray payload;
        payload.append(char(code >> 8)).append(char(code & 0xFF));
        return frame(0x8, payload + reason);
    }

protected:
    void onClientBytes(QSslSocket* socket) override {
        if (replied_) return;  // the client's close frame and the like
        // Set before answering, because the client's own close frame comes back through this
        // method and must not be answered with the reply again.
        replied_ = true;
        if (reply_.isEmpty()) {
            socket->disconnectFromHost();
        } else {
            socket->write(reply_);
        }
    }

private:
    QByteArray reply_;
    bool replied_ = false;
};

// Who ended the connection, said truly: a frame the socket layer refuses is
// the wallet's closing, a close frame or a dropped connection the node's.
TEST_F(JsonRpcClientTest, WhoClosedTheConnectionIsSaidTruly) {
    // In the first case 0xC3 opens a two-byte character and 0x28 cannot continue it. The fourth
    // case uses 1007, the code for bad text, but from the node: the code alone must not make the
    // wallet say that it closed the connection itself.
    const struct {
        const char* name;
        QByteArray reply;
        const char* printed;
    } cases[] = {
        {"text that is not UTF-8", RawFrameNode::frame(0x1, QByteArray("\xC3\x28", 2)),
         "While the wallet read the chain's name, the wallet closed the connection because the node sent a text "
         "frame that is not valid UTF-8."},
        {"a reserved opcode", RawFrameNode::frame(0x3, "x"),
         "While the wallet read the chain's name, the wallet closed the connection because the node broke the "
         "WebSocket protocol ("},
        {"the node's close frame", RawFrameNode::closeFrame(1001, "Shutting down."),
         "While the wallet read the chain's name, the node closed the connection, giving the reason "
         "\"Shutting down\"."},
        {"the node's close frame, with the code of bad text", RawFrameNode::closeFrame(1007, "bad input"),
         "While the wallet read the chain's name, the node closed the connection, giving the reason \"bad input\"."},
        {"the connection dropped", QByteArray(),
         "While the wallet read the chain's name, the node closed the connection."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawFrameNode node(c.reply);
        JsonRpcClientOptions options;
        options.extraCaFile = Pki::get().path("caA.pem");
        JsonRpcClient client(node.url(), clock, options);
        client.open();
        // The request serves two ends: its arrival makes the node send the reply, and its failure
        // carries the text to check.
        const auto error = failureOf<RpcConnectionError>(client.request("system_chain", Json::array(), 20s));
        EXPECT_EQ(error.kind(), RpcConnectionError::Kind::closed);
        // Only the beginning is compared, since some texts go on in parentheses with the socket
        // layer's own words.
        EXPECT_TRUE(printedText(error).starts_with(c.printed)) << printedText(error);
        // A reason with a full stop of its own must not leave a second one behind the closing
        // parenthesis; likewise "Shutting down." appears above without its stop.
        EXPECT_FALSE(printedText(error).ends_with(".).")) << printedText(error);
        // The log's text names the request and keeps the socket layer's words.
        EXPECT_TRUE(logText(error).starts_with("RPC connection closed before system_chain was answered: "))
            << logText(error);
        // A request after it was never sent, and says why.
        const auto refused = failureOf<RpcConnectionError>(client.request("state_getStorage", Json::array(), 20s));
        EXPECT_EQ(refused.kind(), RpcConnectionError::Kind::notOpen);
        EXPECT_TRUE(printedText(refused).starts_with(
            "The wallet could not read the chain's storage because the connection to the node had ended: "))
            << printedText(refused);
    }
}

// Who ended a connection that never opened or that the wallet ended itself,
// in the user's words and the log's: nothing listening on the port, a
// certificate the wallet refuses, the wallet's own disconnect and a close
// code the protocol does not allow.
TEST_F(JsonRpcClientTest, EveryEndOfAConnectionNamesWhoEndedIt) {
    JsonRpcClientOptions options;
    options.extraCaFile = Pki::get().path("caA.pem");
    {
        SCOPED_TRACE("nothing listens on the port");
        // Takes a free port from the system and gives it back, which leaves a port number where
        // nothing is listening.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        JsonRpcClient client(QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(port)), clock, options);
        client.open();
        const auto error = failureOf<RpcConnectionError>(client.request("system_health", Json::array(), 20s));
        EXPECT_EQ(error.kind(), RpcConnectionError::Kind::failed);
        EXPECT_EQ(printedText(error),
                  "The wallet could not connect to the node to check the node's health: the node refused the "
                  "connection.");
        EXPECT_EQ(logText(error), "RPC connection failed before system_health was answered: Connection refused");
    }
    {
        SCOPED_TRACE("a certificate of another CA");
        // The client trusts caA, the node's certificate is from caB. The user is told that the
        // wallet refused, and the failure is not put down to the node.
        TestNode node("serverB");
        auto client = openClient(node, "caA");
        const auto error = failureOf<RpcConnectionError>(client->request("system_health", Json::array(), 20s));
        EXPECT_EQ(error.kind(), RpcConnectionError::Kind::failed);
        EXPECT_TRUE(printedText(error).starts_with(
            "The wallet could not connect to the node to check the node's health: the wallet refused the node's "
            "TLS certificate ("))
            << printedText(error);
        EXPECT_TRUE(logText(error).starts_with(
            "RPC connection failed before system_health was answered: TLS certificate not accepted: "))
            << logText(error);
    }
    {
        SCOPED_TRACE("the wallet's own disconnect");
        TestNode node;
        auto client = openClient(node);
        auto pending = client->request("chain_getBlock", Json::array(), 60s);
        // Makes sure the request has reached the node. While the connection was still being set
        // up, the end would be a failed connection and not a closed one.
        ASSERT_TRUE(waitUntil([&] { return node.requests.size() == 1; }));
        runTask(client->disconnectFromNode(), kWait);
        const auto error = failureOf<RpcConnectionError>(std::move(pending));
        EXPECT_EQ(printedText(error), "While the wallet read a block, the wallet closed the connection.");
        EXPECT_EQ(logText(error), "RPC connection closed before chain_getBlock was answered: disconnected by the client");
    }
    {
        SCOPED_TRACE("a close code the protocol does not allow");
        // Codes below 1000 are not used in the protocol, so 999 makes the client's socket layer
        // end the connection: the wallet is named as the one who closed, although the node sent
        // the close frame.
        RawFrameNode node(RawFrameNode::closeFrame(999, "bye"));
        JsonRpcClient client(node.url(), clock, options);
        client.open();
        const auto error = failureOf<RpcConnectionError>(client.request("system_chain", Json::array(), 20s));
        EXPECT_EQ(printedText(error),
                  "While the wallet read the chain's name, the wallet closed the connection because the node sent a "
                  "close code that the WebSocket protocol does not allow.");
    }
}

// The node's words as they enter the wallet: an error message or a close
// reason of any size and content reaches every screen as at most 200
// characters and the log as at most 2000, each marked as cut, one line, with
// every invisible and direction character written out and nothing after a
// NUL lost.
TEST_F(JsonRpcClientTest, TheNodesWordsAreCutAndTheirInvisibleCharactersWrittenOut) {
    const std::string huge(1'000'000, 'a');
    // The limits count the message and the data together with the ": " between them, but not the
    // "RPC error" prefix. "Invalid Transaction: " has 21 characters, which leaves 179 of 200 for
    // the screen and 1979 of 2000 for the log.
    const struct {
        const char* name;
        Json error;
        std::string printed;
        std::string logged;
    } cases[] = {
        {"a message of a million characters",
         Json{{"code", -32000}, {"message", huge}},
         "RPC error -32000: " + std::string(200, 'a') + "\u2026 (cut after 200 characters)",
         "RPC error -32000: " + std::string(2000, 'a') + "\u2026 (cut after 2000 characters)"},
        {"data of a million characters after a short message",
         Json{{"code", 1010}, {"message", "Invalid Transaction"}, {"data", huge}},
         "RPC error 1010: Invalid Transaction: " + std::string(179, 'a') + "\u2026 (cut after 200 characters)",
         "RPC error 1010: Invalid Transaction: " + std::string(1979, 'a') + "\u2026 (cut after 2000 characters)"},
        {"data that is a large object",
         Json{{"code", 1}, {"message", "m"}, {"data", Json{{"list", Json(std::vector<int>(100'000, 7))}}}},
         "RPC error 1: m: {\"list\":[" + [] {
             // Builds the visible part of the list: "m: " and {"list":[ take 12 of the 200
             // characters, so 188 remain. The loop may go one character past that, hence the
             // substr.
             std::string list = "7";
             while (list.size() < 188) list += ",7";
             return list.substr(0, 188);
         }() + "\u2026 (cut after 200 characters)",
         ""},
        {"direction, NUL and terminal characters",
         Json{{"code", -32000}, {"message", [] {
                  // The text holds a NUL, so its length is taken from the array, less the closing
                  // NUL; a string made from the pointer alone would end at "before".
                  static constexpr char kText[] = "bidi \u202E" "evil\u202C done, before\0after \x1b[31mred\x0b\x0c\u0085\u2028end";
                  return std::string(kText, sizeof kText - 1);
              }()}},
         "RPC error -32000: bidi \\u202Eevil\\u202C done, before\\u0000after \\u001B[31mred\\u000B\\u000C\\u0085\\u2028end",
         "RPC error -32000: bidi \\u202Eevil\\u202C done, before\\u0000after \\u001B[31mred\\u000B\\u000C\\u0085\\u2028end"},
        {"markup and line breaks",
         Json{{"code", 5}, {"message", "<b>bold</b>\r\n<img src=\"http://127.0.0.1:8088/x.png\">"}},
         "RPC error 5: <b>bold</b> <img src=\"http://127.0.0.1:8088/x.png\">",
         "RPC error 5: <b>bold</b> <img src=\"http://127.0.0.1:8088/x.png\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestNode node;
        node.onRequest = [&](const Json& r) {
            node.sendRaw(dumpRpcJson(Json{{"jsonrpc", "2.0"}, {"id", r["id"]}, {"error", c.error}}));
        };
        auto client = openClient(node);
        const auto error = failureOf<RpcError>(client->request("system_chain", Json::array(), kWait));
        EXPECT_EQ(printedText(error), c.printed);
        // An empty expectation means that the log's text is not compared for this case.
        if (!c.logged.empty()) {
            EXPECT_EQ(logText(error), c.logged);
        }
        // Here the stored message is measured, not a printed form, so a node cannot make the error
        // itself large. The 64 bytes leave room for the mark that says it was cut.
        EXPECT_LE(error.message().size(), 2000u + 64u) << "the message is cut where it enters";
        EXPECT_LE(dumpRpcJsonLenient(error.data()).size(), 2000u + 64u) << "and so is its data";
    }

    // A close reason: the node's words, escaped, on one line, in both texts.
    RawFrameNode node(RawFrameNode::closeFrame(1000, QByteArray("bye\r\nnow \xE2\x80\xAE" "evil <b>x</b>")));
    JsonRpcClientOptions options;
    options.extraCaFile = Pki::get().path("caA.pem");
    JsonRpcClient client(node.url(), clock, options);
    client.open();
    const auto closed = failureOf<RpcConnectionError>(client.request("system_chain", Json::array(), 20s));
    EXPECT_EQ(printedText(closed), "While the wallet read the chain's name, the node closed the connection, giving the "
                                   "reason \"bye now \\u202Eevil <b>x</b>\".");
    // The log adds the close code, which the user's text leaves out; the escaping is the same in
    // both.
    EXPECT_EQ(logText(closed), "RPC connection closed before system_chain was answered: the node closed the "
                               "connection (close code 1000: bye now \\u202Eevil <b>x</b>)");
}

// The peak resident memory of this process since the last reset, in bytes;
// nothing where the system cannot tell.
std::optional<std::uint64_t> peakResidentBytes(bool reset) {
    // On Linux, writing 5 to clear_refs sets the peak back to the memory in use now. If that
    // fails, nothing is returned, since an old peak would make the comparison worthless.
    if (reset) {
        QFile clear("/proc/self/clear_refs");
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return std::nullopt;
    }
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line reads like "VmHWM:  1234 kB": the six characters of the name are cut off, the
        // first word is the number, and 1024 turns it into bytes.
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return std::nullopt;
}

TEST_F(JsonRpcClientTest, AHugeMessageClosesTheConnectionWithItsReasonAndIsNeverHeld) {
    HugeFrameNode node;
    JsonRpcClientOptions options;
    options.extraCaFile = Pki::get().path("caA.pem");
    JsonRpcClient client(node.url(), clock, options);
    client.open();
    // Reset after the set-up and right before the request, so the peak of earlier tests does not
    // hide a rise here. Opening the client has only begun by now, so the handshake is part of what
    // is measured.
    const auto before = peakResidentBytes(true);
    auto error = failureOf<RpcConnectionError>(client.request("state_getMetadata", Json::array(), 20s));
    const auto peak = peakResidentBytes(false);

    EXPECT_EQ(error.kind(), RpcConnectionError::Kind::closed);
    EXPECT_NE(std::string(error.what()).find("larger than 16 MiB"), std::string::npos) << error.what();
    EXPECT_EQ(client.state(), State::disconnected);
    // The node still had bytes left to send when the request failed, so the client gave up on the
    // frame before its end.
    EXPECT_LT(node.sent, HugeFrameNode::kFrameBytes) << "the client stopped reading";
    // Where the system does not report the peak, only this check is left out and the others still
    // hold.
    if (before && peak) {
        // 48 MiB leaves room for the 16 MiB the client may gather and for buffers on both sides,
        // as the node runs in this process too, yet is less than half of the frame.
        EXPECT_LT(*peak - *before, 48ull * 1024 * 1024) << "the frame was not held in memory";
    }
}

}  // namespace
}  // namespace nuv::rpc
