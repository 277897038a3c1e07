/*
 * Runs the wallet's connection provider against scripted clients and follows it from the first
 * attempt to its destruction. ensureConnected() makes a client through the harness's factory,
 * checks its health once and ends as connected or error; on an open connection it checks again and
 * decides between keeping and replacing it. A keep handle changes that decision: a missed check
 * then leaves the connection in place with a note that the node is slow. The tests watch this
 * through the list of clients made, one per attempt that opened a connection, and the states
 * recorded at each change signal.
 */
#include "base/errors.h"
#include "nuv/nuv.h"
#include "rpc/rpc_errors.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "wallet/node_connection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace node_connection_test {

namespace {

using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
using nuv::wallet::NuvWalletProvider;
using nuv::wallet::WalletConnectionState;

// A provider whose clients are fakes, each scripted by `script` when made.
struct Harness {
    // Non-owning pointers in order of creation; ownership goes to the provider. Counting them is
    // fine at any time, but one may be dereferenced only while something still holds that client.
    std::vector<FakeRpcClient*> clients;
    // Runs when a client is made, so assigning a new script affects the next client and not those
    // that exist. An existing client is rescripted through its pointer in `clients`.
    std::function<void(FakeRpcClient&)> script = [](FakeRpcClient& c) {
        c.scriptAlways("system_health", [](const auto&) { return FakeReply::result({{"peers", 0}}); });
    };
    std::unique_ptr<NuvWalletProvider> provider;
    std::vector<WalletConnectionState> states;

    explicit Harness(std::string endpoint = "wss://node.example/") {
        // The factory and the signal handler both capture `this`, so a Harness must stay where it
        // was built; moving it would leave them pointing at the old object.
        provider = std::make_unique<NuvWalletProvider>(endpoint, [this](const QUrl&) {
            auto client = std::make_unique<FakeRpcClient>();
            script(*client);
            clients.push_back(client.get());
            return std::unique_ptr<nuv::rpc::RpcClient>(std::move(client));
        });
        QObject::connect(provider.get(), &NuvWalletProvider::changed,
                         [this] { states.push_back(provider->state()); });
    }
};

TEST(NuvWalletProviderTest, ConnectsWithOneHealthCheckAndReportsEveryState) {
    Harness h;
    EXPECT_EQ(h.provider->state(), WalletConnectionState::disconnected);
    EXPECT_TRUE(runTask(h.provider->ensureConnected()));
    // The middle state is reported although there was no earlier connection to drop. A screen that
    // follows the signal must therefore accept a short disconnected while an attempt is under way.
    EXPECT_EQ(h.states, (std::vector{WalletConnectionState::connecting, WalletConnectionState::disconnected,
                                     WalletConnectionState::connected}));
    ASSERT_EQ(h.clients.size(), 1u);
    const auto calls = h.clients[0]->callsOf("system_health");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].timeout, std::chrono::milliseconds(5000));
    EXPECT_TRUE(h.provider->provider() && h.provider->api());
    EXPECT_FALSE(h.provider->lastError());

    // Connected: ensureConnected checks health and makes no new attempt.
    EXPECT_TRUE(runTask(h.provider->ensureConnected()));
    EXPECT_EQ(h.clients.size(), 1u);
    EXPECT_EQ(h.clients[0]->callsOf("system_health").size(), 2u);
    // connect() while connected sends nothing.
    runTask(h.provider->connect());
    EXPECT_EQ(h.clients[0]->callsOf("system_health").size(), 2u);
}

TEST(NuvWalletProviderTest, ConcurrentCallersShareOneAttempt) {
    Harness h;
    h.script = [](FakeRpcClient& c) {
        c.script("system_health", FakeReply::result(nullptr).after(std::chrono::milliseconds(50)));
    };
    bool a = false, b = false;
    auto both = [](NuvWalletProvider& p, bool& ra, bool& rb) -> QCoro::Task<> {
        // Both calls are made before either is awaited, and the reply is 50 ms away, so the second
        // finds the first attempt still running. Awaiting the first before making the second would
        // test an ordinary repeated call instead.
        auto first = p.ensureConnected();
        auto second = p.ensureConnected();
        ra = co_await std::move(first);
        rb = co_await std::move(second);
    };
    runTask(both(*h.provider, a, b));
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(h.clients.size(), 1u);
}

TEST(NuvWalletProviderTest, SilentNodeEndsInErrorAndTheNextCallTriesAgain) {
    Harness h;
    h.script = [](FakeRpcClient& c) { c.script("system_health", FakeReply::never()); };
    // The fake honours the 5 s time-out; the test waits for it once.
    EXPECT_FALSE(runTask(h.provider->ensureConnected(), std::chrono::seconds(10)));
    EXPECT_EQ(h.provider->state(), WalletConnectionState::error);
    EXPECT_EQ(h.provider->lastError(), "The node did not answer for 5 seconds while the wallet checked the node's health.");
    EXPECT_FALSE(h.provider->provider());
    EXPECT_FALSE(h.provider->api());

    h.script = [](FakeRpcClient& c) { c.script("system_health", FakeReply::result(nullptr)); };
    EXPECT_TRUE(runTask(h.provider->ensureConnected()));
    EXPECT_EQ(h.clients.size(), 2u);
}

TEST(NuvWalletProviderTest, UnhealthyConnectionReconnectsOnce) {
    Harness h;
    h.script = [](FakeRpcClient& c) {
        c.script("system_health", FakeReply::result(nullptr));
        c.script("system_health", FakeReply::error(-32000, "down"));
    };
    EXPECT_TRUE(runTask(h.provider->ensureConnected()));
    // Drops the states of the first connection, so that front and back below describe the
    // reconnect alone. The new client gets a script of its own and starts again with the healthy
    // reply.
    h.states.clear();
    EXPECT_TRUE(runTask(h.provider->ensureConnected()));
    EXPECT_EQ(h.clients.size(), 2u);
    EXPECT_EQ(h.states.front(), WalletConnectionState::disconnected);
    EXPECT_EQ(h.states.back(), WalletConnectionState::connected);
}

// A live submission follows its watch on the connection: a health check that
// a slow node misses neither drops it nor makes it count as disconnected (every
// screen reads over it meanwhile, told that the node is slow); a connection
// that closed is no use to anyone and is made anew.
TEST(NuvWalletProviderTest, AKeptConnectionStaysConnectedThroughAMissedHealthCheck) {
    Harness h;
    // Read by the handler at each call, so the test can make the node slow or quick again without
    // a new script. The single scripted reply comes first and lets the connection be made.
    bool slow = true;
    h.script = [&slow](FakeRpcClient& c) {
        c.script("system_health", FakeReply::result(nullptr));
        c.scriptAlways("system_health", [&slow](const auto&) {
            return slow ? FakeReply::error(-32000, "slow") : FakeReply::result(nullptr);
        });
    };
    EXPECT_TRUE(runTask(h.provider->ensureConnected()));
    const auto watched = h.provider->provider();
    {
        // The inner scope is the life of the handle: its end releases the connection, which
        // connectionKept() confirms after the brace.
        const nuv::wallet::KeptConnection kept = h.provider->keepConnection();
        EXPECT_TRUE(h.provider->connectionKept());
        EXPECT_TRUE(runTask(h.provider->ensureConnected())) << "kept and open: connected";
        EXPECT_EQ(h.provider->provider(), watched);
        EXPECT_TRUE(h.provider->api());
        EXPECT_EQ(h.provider->state(), WalletConnectionState::connected);
        EXPECT_EQ(h.provider->slowNote(), NuvWalletProvider::kSlowText);
        EXPECT_FALSE(h.provider->lastError()) << "no connection attempt failed";
        EXPECT_EQ(h.clients[0]->disconnectCount(), 0);
        slow = false;
        EXPECT_TRUE(runTask(h.provider->ensureConnected()));
        EXPECT_FALSE(h.provider->slowNote()) << "the node answers again";

        // Closes the connection from the node's side while the handle is still held. The handle
        // protects against a missed check, not against this, so the next call has to make a second
        // client, which uses the script set just below.
        h.clients[0]->setState(nuv::rpc::RpcClient::ConnectionState::disconnected);
        slow = true;
        h.script = [](FakeRpcClient& c) {
            c.scriptAlways("system_health", [](const auto&) { return FakeReply::result(nullptr); });
        };
        EXPECT_TRUE(runTask(h.provider->ensureConnected())) << "a closed connection is made anew, kept or not";
        EXPECT_EQ(h.clients.size(), 2u);
    }
    EXPECT_FALSE(h.provider->connectionKept());

    // Not kept: the same missed check drops the connection and tries again.
    h.script = [](FakeRpcClient& c) { c.script("system_health", FakeReply::result(nullptr)); };
    // The second client already exists and would answer well for ever, so it is changed directly.
    // The script assigned above it is for the third client, which replaces it.
    h.clients[1]->scriptAlways("system_health", [](const auto&) { return FakeReply::error(-32000, "slow"); });
    EXPECT_TRUE(runTask(h.provider->ensureConnected()));
    EXPECT_EQ(h.clients.size(), 3u);
    EXPECT_FALSE(h.provider->slowNote());
}

// The note speaks of the connection kept for a transaction in progress: it
// goes once no transaction keeps it, and with the connection itself.
TEST(NuvWalletProviderTest, TheSlowNoteEndsWithTheLastKeepAndWithADisconnect) {
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "disconnected");
        Harness h;
        h.script = [](FakeRpcClient& c) {
            c.script("system_health", FakeReply::result(nullptr));
            c.scriptAlways("system_health", [](const auto&) { return FakeReply::error(-32000, "slow"); });
        };
        ASSERT_TRUE(runTask(h.provider->ensureConnected()));
        // Two handles on one connection, because the note has to last until the last of them is
        // gone. They are declared after the harness and so are destroyed while the provider still
        // exists.
        nuv::wallet::KeptConnection first = h.provider->keepConnection();
        nuv::wallet::KeptConnection second = h.provider->keepConnection();
        ASSERT_TRUE(runTask(h.provider->ensureConnected()));
        ASSERT_EQ(h.provider->slowNote(), NuvWalletProvider::kSlowText);
        // Attached after the note has appeared, so whatever it records comes from the release or
        // the disconnect.
        QSignalSpy changed(h.provider.get(), &NuvWalletProvider::changed);
        if (released) {
            first.release();
            EXPECT_EQ(h.provider->slowNote(), NuvWalletProvider::kSlowText) << "another transaction keeps it";
            second.release();
        } else {
            // Both handles are still held here. An explicit disconnect ends the connection, and
            // the note with it, without waiting for them.
            runTask(h.provider->disconnect());
        }
        EXPECT_FALSE(h.provider->slowNote());
        EXPECT_FALSE(changed.isEmpty()) << "the screens that show it are told";
    }
}

TEST(NuvWalletProviderTest, RefusesEndpointsThatAreNotSecureWebSockets) {
    // In turn: an unencrypted socket, even on the local machine; a secure scheme of the wrong
    // kind; the right scheme with no host; and text that is no URL.
    for (const char* endpoint : {"ws://127.0.0.1:9944/", "https://node.example/", "wss:///path", "not a url"}) {
        Harness h(endpoint);
        EXPECT_FALSE(runTask(h.provider->ensureConnected())) << endpoint;
        EXPECT_EQ(h.provider->state(), WalletConnectionState::error);
        EXPECT_EQ(h.provider->lastError(), "Bad state: Nuv Wallet requires a valid secure wss:// endpoint.")
            << endpoint;
        EXPECT_TRUE(h.clients.empty()) << "nothing is opened for a refused endpoint";
    }
}

// A read in flight when the provider lets its connection go (a reconnect from
// another screen, a disconnect) keeps the client it reads through: it fails,
// it never reaches a freed client.
TEST(NuvWalletProviderTest, TheApiRootKeepsItsClientAfterTheProviderDropsIt) {
    Harness h;
    ASSERT_TRUE(runTask(h.provider->ensureConnected()));
    std::shared_ptr<const nuv::Nuv> api = h.provider->api();
    // A weak pointer, so that the test itself does not keep the client alive. After the disconnect
    // `api` is what still holds it, and resetting `api` must free it, which shows that nothing
    // else kept a reference.
    const std::weak_ptr<nuv::rpc::RpcClient> client = h.provider->provider();
    runTask(h.provider->disconnect());
    EXPECT_FALSE(h.provider->api());
    ASSERT_FALSE(client.expired());
    EXPECT_THROW(runTask(api->queries.system.number()), nuv::rpc::RpcConnectionError);
    api.reset();
    EXPECT_TRUE(client.expired());
}

TEST(NuvWalletProviderTest, DisconnectNotifiesEvenWhenNeverConnected) {
    Harness h;
    // The signal is sent even though the state was disconnected before, so a listener cannot take
    // it as proof that the state differs.
    runTask(h.provider->disconnect());
    EXPECT_EQ(h.states, std::vector{WalletConnectionState::disconnected});
    EXPECT_EQ(nuv::wallet::toText(WalletConnectionState::connected), "WalletConnectionState.connected");
}

// Its owner may go while a connection attempt waits for the node: the attempt
// ends without touching the provider (AddressSanitizer sees a touch).
TEST(NuvWalletProviderTest, AnAttemptOutlivingItsProviderEndsQuietly) {
    Harness h;
    h.script = [](FakeRpcClient& c) {
        c.script("system_health", FakeReply::result(nullptr).after(std::chrono::milliseconds(20)));
    };
    auto attempt = h.provider->ensureConnected();
    // The attempt runs as soon as it is called, up to its first wait, so the client is there
    // before the task is awaited. This makes sure that the provider is destroyed in the middle of
    // an attempt and not before it.
    ASSERT_EQ(h.clients.size(), 1u);
    h.provider.reset();
    EXPECT_FALSE(runTask(std::move(attempt)));
}

}  // namespace

}  // namespace node_connection_test
