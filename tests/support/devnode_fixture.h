#pragma once
// The local test node (tools/devnode) for end-to-end tests, over wss.
//
//   nuv::test::Devnode node;                       // certs, node on a free port, ready
//   auto client = node.connect();                  // JsonRpcClient trusting the node's CA, opened
//   rpc::Json r = runTask(client->request("system_chain"));
//   node.control(*client, "dev_produceBlocks", {{"count", 3}});   // dev_ methods
//
// Starting: makes a throwaway CA and server certificate in a temporary folder
// (tools/devnode/make-certs.sh, openssl CLI), starts `node devnode.mjs --port 0
// --tls-cert ... --tls-key ...` with the options' extra arguments, and waits
// for its one stdout line "devnode listening wss://127.0.0.1:<port>/". Fails
// with std::runtime_error (carrying the node's stderr) when node, the script
// or the line is missing. Stopping (destructor): SIGTERM, then kill after 5 s;
// the certificates go with the temporary folder. Nothing is left running.
//
// Starting takes about a second: share one node per test suite where the
// tests do not disturb each other (a static std::unique_ptr<Devnode> made in
// SetUpTestSuite and reset in TearDownTestSuite), one per test where they do.
// Needs a Qt event loop for the client (link nuv_test_support_qt via
// nuv_add_gtest(... QT ...)) and the devnode's npm packages (scripts/setup).

#include "platform/clock.h"
#include "rpc/json_rpc_client.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nuv::test {

class Devnode {
public:
    struct Options {
        // Passed on to devnode.mjs, e.g. {"--state", fixturePath} or {"--finality-lag", "2"}.
        QStringList extraArgs;
        std::chrono::milliseconds startTimeout{30000};
    };

    Devnode();
    explicit Devnode(Options options);
    ~Devnode();
    Devnode(const Devnode&) = delete;
    Devnode& operator=(const Devnode&) = delete;

    // wss://127.0.0.1:<port>/
    const QUrl& url() const { return url_; }
    // The throwaway CA's certificate (PEM), for JsonRpcClientOptions::extraCaFile.
    QString caFile() const;

    // A client for this node that trusts its CA; open() has been called, and
    // requests made at once are sent as soon as the socket is up. Its
    // time-outs run on the given clock.
    std::unique_ptr<rpc::JsonRpcClient> connect(platform::Clock& clock = platform::SystemClock::instance()) const;

    // Calls a dev_ control method with [params] (or [] for null params) and
    // returns its result; an error answer throws rpc::RpcError.
    static rpc::Json control(rpc::RpcClient& client, const std::string& method,
                             rpc::Json params = nullptr,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The node's request log: a mark for what comes next, and the methods it
    // received since a mark (dev_ controls excluded).
    static std::int64_t requestMark(rpc::RpcClient& client);
    static std::vector<std::string> requestsSince(rpc::RpcClient& client, std::int64_t mark);

    // What the node wrote to stderr so far (for failure messages).
    QString errorOutput();

    // Freezes the node's process (SIGSTOP) and lets it go on (SIGCONT): a
    // node that stops answering while its connections stay open, and comes
    // back with everything it held.
    void pause();
    void resume();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QUrl url_;
};

}  // namespace nuv::test
