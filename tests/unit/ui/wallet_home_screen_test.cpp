// The wallet home screen over the real account manager, history store,
// navigator and connection provider, with the node played by FakeRpcClients.

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "support/fake_rpc_client.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "support/wallet_test_support.h"
#include "ui/dialogs/account_qr_dialog.h"
#include "ui/predictions/submission_outcomes.h"
#include "ui/screens/wallet_home_screen.h"
#include "unit/predictions/records_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <tuple>

namespace wallet_home_screen_test {

namespace {

using namespace std::chrono_literals;
using nuv::Bytes;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::ui::ScreenState;
using nuv::ui::WalletHomeScreen;
using nuv::wallet::Amount;
using nuv::wallet::TransferDirection;
using nuv::wallet::TransferHistoryEntry;
using nuv::wallet::TransferHistoryKind;
namespace types = nuv::types;

using nuv::test::kDevAddress;
using nuv::test::kDevPhrase;
using nuv::test::kUser2Address;
using nuv::test::kUser2Phrase;
using nuv::test::LogCapture;
using nuv::test::waitUntil;

// Gives whole tokens in the chain's smallest unit, the form in which balances, events and history
// entries hold amounts. The parameter is an int, so tests make fractions by dividing the result,
// as in nuvt(3) / 2 for 1.5 NUVT, or by parsing a decimal string.
Amount nuvt(int whole) { return Amount(whole) * nuv::wallet::kNuvUnit(); }

// The raw account id behind an address, used as the key of the node's maps. The network prefix is
// not part of it, so two spellings of one account under different prefixes find the same entry.
Bytes idOf(const std::string& address) {
    const auto decoded = nuv::crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// Reads four bytes from `at`, lowest first: 55 00 00 00 (hex) gives 85. The caller must make sure
// that four bytes are there.
std::uint32_t littleEndian32(const Bytes& bytes, std::size_t at) {
    // The top byte is widened to unsigned before its shift; as a promoted int, a byte of 0x80 or
    // more shifted by 24 would reach the sign bit.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t(bytes[at + 3]) << 24);
}

// The node: balances by account id, a best block number and per-block event
// lists; every request is logged by kind in `reads`.
struct FakeNode {
    // Acts in two places: a new dial throws, and the health check of a client already connected
    // fails. Storage requests on an open client are still answered while it is set.
    bool down = false;
    // The best block number the node reports. The tests count on a scan starting one block below
    // it, so an event meant to be found in block 2 needs a best of 3.
    std::uint32_t best = 1;
    // The free balance by account id, read when the request arrives. Changing it later does not
    // alter an answer that is already on its way.
    std::map<Bytes, Amount> balances;
    // How long the answer to a balance read is held back. It is looked up per request, so clearing
    // it affects the next read and not one still waiting.
    std::map<Bytes, std::chrono::milliseconds> balanceDelay;
    // Replaces the whole answer to an account's balance read, for errors and failures. It wins
    // over both `balances` and `balanceDelay`.
    std::map<Bytes, FakeReply> balanceReply;
    // The events of each block. Each record names its extrinsic by index, which has to agree with
    // the position in `bodies` where a test looks at both.
    std::map<std::uint32_t, std::vector<types::frame_system::EventRecord>> events;
    // The extrinsics of a block, for "chain_getBlock".
    std::map<std::uint32_t, std::vector<Bytes>> bodies;
    // When set, the best block number is answered with this in place of `best`. A history scan
    // asks for that number, so an error here makes the scan fail.
    std::optional<FakeReply> numberReply;
    std::optional<FakeReply> chainReply;
    // Holds back the health check that comes before a refresh, which gives a test time to see a
    // screen that is busy but has not sent its read yet.
    std::chrono::milliseconds healthDelay{0};
    // Holds "number", "events N" and "account <address>" in the order of arrival. Health, chain
    // name, block hash and block body requests leave no line here, so tests can compare the list
    // as a whole.
    QStringList reads;
    // The provider owns the clients; these pointers turn null when one is destroyed, so loops over
    // them must check. Every successful dial appends, which makes the last one the newest.
    std::vector<QPointer<FakeRpcClient>> clients;

    // Requests still waiting for their answer, over every client.
    std::size_t pendingCalls() const {
        std::size_t n = 0;
        for (const auto& c : clients) n += c ? c->pendingCount() : 0;
        return n;
    }
    // Whether a balance read of the account still waits for its answer.
    bool balancePending(const std::string& address) const {
        // The full storage key of this account as hex text, the same form in which the client
        // sends it, so the two can be compared as strings.
        const std::string key = nuv::crypto::toHex(nuv::pallets::system::items().account.key(idOf(address)));
        for (const auto& c : clients) {
            if (!c) continue;
            for (const auto& call : c->pendingCalls()) {
                if (call.method == "state_getStorage" && call.params[0] == key) return true;
            }
        }
        return false;
    }

    // A made-up block hash that carries its own block number: the first four bytes hold it, lowest
    // first, and the rest is filler. Block 198 becomes c6 00 00 00 5a 5a and so on. The handlers
    // read the number back with littleEndian32, so no table of hashes is needed.
    static Bytes hashOf(std::uint32_t block) {
        Bytes hash(32, 0x5a);
        for (int i = 0; i < 4; ++i) hash[i] = std::uint8_t(block >> (8 * i));
        return hash;
    }

    // Makes a provider whose dial callback hands out scripted clients. Both lambdas keep `this`,
    // so the node must outlive the wallet context that holds them; the fixture's member order sees
    // to that.
    nuv::ui::AppContext::ConnectionFactory factory() {
        return [this] {
            return std::make_unique<nuv::wallet::NuvWalletProvider>("wss://127.0.0.1:9944/", [this](const QUrl&) {
                // Looked at on every dial, not when the provider is made, so a test can take the
                // node down and bring it back between two attempts.
                if (down) throw nuv::StateError("The node is down.");
                auto rpc = std::make_unique<FakeRpcClient>();
                // The handlers are in place before the provider gets the client, so that its very
                // first request finds an answer.
                install(*rpc);
                // The weak pointer has to be taken before ownership moves out on the next line;
                // afterwards `rpc` is empty.
                clients.emplace_back(rpc.get());
                return std::unique_ptr<nuv::rpc::RpcClient>(std::move(rpc));
            });
        };
    }

    // Scripts one client with handlers that read the node's fields at the time of each call. A
    // field changed in the middle of a test therefore also changes the answers of clients that are
    // already connected.
    void install(FakeRpcClient& rpc) {
        rpc.scriptAlways("system_health", [this](const nuv::rpc::Json&) {
            // A node that is down fails at once; `healthDelay` holds back only the good answer.
            if (down) return FakeReply::fail(std::make_exception_ptr(nuv::StateError("The node is down.")));
            return FakeReply::result(nuv::rpc::Json::object()).after(healthDelay);
        });
        rpc.scriptAlways("system_chain", [this](const nuv::rpc::Json&) {
            return chainReply ? *chainReply : FakeReply::result("Nuv Development");
        });
        rpc.scriptAlways("state_getStorage", [this](const nuv::rpc::Json& params) { return storage(params); });
        rpc.scriptAlways("chain_getBlock", [this](const nuv::rpc::Json& params) {
            // The request names the block by hash, and the number is taken back out of the first
            // four bytes that hashOf wrote.
            const std::uint32_t block = littleEndian32(nuv::crypto::fromHex(params[0].get<std::string>()), 0);
            nuv::rpc::Json extrinsics = nuv::rpc::Json::array();
            // Looking up a block that no test filled creates an empty entry, so the answer is a
            // block without extrinsics and not an error.
            for (const Bytes& x : bodies[block]) extrinsics.push_back(nuv::crypto::toHex(x));
            return FakeReply::result({{"block", {{"header", nuv::rpc::Json::object()}, {"extrinsics", extrinsics}}}});
        });
    }

    // Answers a storage read by the shape of its key. The order matters: a read at a given block
    // is settled first, then the single number key, then the two maps by their prefix.
    FakeReply storage(const nuv::rpc::Json& params) {
        const auto& items = nuv::pallets::system::items();
        const Bytes key = nuv::crypto::fromHex(params[0].get<std::string>());
        const auto startsWith = [&key](const Bytes& prefix) {
            return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
        };
        // A second parameter is a block hash, meaning the state at that block. Such a read is
        // answered as that block's event list without a look at the key.
        if (params.size() == 2) {
            const std::uint32_t block = littleEndian32(nuv::crypto::fromHex(params[1].get<std::string>()), 0);
            reads.append(QStringLiteral("events %1").arg(block));
            const auto it = events.find(block);
            // A block with no entry answers null, the way a node answers for storage that holds no
            // value. The read is already logged by then, so tests can still see which blocks a
            // scan visited.
            if (it == events.end()) return FakeReply::result(nullptr);
            return FakeReply::result(
                nuv::crypto::toHex(nuv::scale::encode<types::frame_system::EventRecordsCodec>(it->second)));
        }
        // The block number is a single value and not a map, so its key is compared whole where the
        // maps below are matched by prefix.
        if (key == items.number.key()) {
            reads.append(QStringLiteral("number"));
            if (numberReply) return *numberReply;
            return FakeReply::result(nuv::crypto::toHex(nuv::scale::encode<nuv::scale::U32Codec>(best)));
        }
        if (startsWith(items.blockHash.prefix())) {
            // The block number is the last part of the key, four bytes with the lowest first, so
            // it is read from the end of the key whatever stands before it.
            return FakeReply::result(nuv::crypto::toHex(hashOf(littleEndian32(key, key.size() - 4))));
        }
        if (startsWith(items.account.prefix())) {
            // The account id is likewise the tail of its key, 32 bytes long.
            const Bytes id(key.end() - 32, key.end());
            // The id is encoded back under the default prefix, the spelling of kDevAddress, so
            // tests can build the expected line from that constant. It is logged before the answer
            // is chosen, so failed and delayed reads count too.
            reads.append(QStringLiteral("account ") + QString::fromStdString(nuv::crypto::ss58Encode(id)));
            if (const auto it = balanceReply.find(id); it != balanceReply.end()) return it->second;
            // An account without an entry in `balances` keeps the default account info; otherwise
            // only its free balance is replaced.
            auto info = nuv::pallets::system::defaultAccountInfo();
            if (const auto it = balances.find(id); it != balances.end()) info.data.free = it->second;
            const auto delay = balanceDelay.count(id) ? balanceDelay.at(id) : 0ms;
            return FakeReply::result(nuv::crypto::toHex(nuv::scale::encode<types::frame_system::AccountInfoCodec>(info)))
                .after(delay);
        }
        // Storage that the tests do not model reads as absent.
        return FakeReply::result(nullptr);
    }
};

// One Transfer event of the extrinsic at index 1. It carries ids and not addresses, as the chain
// does, so the wallet has to match it to its accounts by id.
types::frame_system::EventRecord transferEvent(const std::string& from, const std::string& to, const Amount& amount) {
    using types::frame_system::Phase;
    return {Phase::ApplyExtrinsic{1},
            types::nuv_runtime::RuntimeEvent::Balances{
                types::pallet_balances::pallet::Event::Transfer{idOf(from), idOf(to), amount}},
            {}};
}

// The chain's events of the account's own transfer to itself: its fee, and
// no Transfer event.
std::vector<types::frame_system::EventRecord> selfTransferEvents(const std::string& who, const Amount& fee) {
    using types::frame_system::Phase;
    using types::nuv_runtime::RuntimeEvent;
    // All three events carry extrinsic index 1. That shared index ties the fee and the success to
    // the extrinsic at position 1 of the block's body, which the test fills to match.
    return {
        {Phase::ApplyExtrinsic{1}, RuntimeEvent::Balances{types::pallet_balances::pallet::Event::Withdraw{idOf(who), fee}}, {}},
        {Phase::ApplyExtrinsic{1},
         RuntimeEvent::TransactionPayment{
             types::pallet_transaction_payment::pallet::Event::TransactionFeePaid{idOf(who), fee, 0}},
         {}},
        {Phase::ApplyExtrinsic{1},
         RuntimeEvent::System{types::frame_system::pallet::Event::ExtrinsicSuccess{types::frame_system::DispatchEventInfo{}}},
         {}},
    };
}

// Spells the same account for another network: the id stays, the text changes. The dev account
// reads 5DfhGy...1EqRzV under prefix 42 and 12bzRJ...2m1iZU under prefix 0.
std::string withPrefix(const std::string& address, std::uint16_t prefix) {
    return nuv::crypto::ss58Encode(nuv::crypto::ss58Decode(address).accountId, prefix);
}

// Runs real home screens against the fake node, with plain named pages in place of the screens
// they open. Nothing is drawn by itself: a test draws each frame with ui.frames.frame(), and that
// is when a screen starts its work or reacts to a change of account. TearDown removes the screens
// and waits for their flows while the fakes are still alive.
class WalletHomeTest : public ::testing::Test {
protected:
    // No coroutine of a screen may outlive the test (the fakes it awaits die with it).
    ~WalletHomeTest() override { EXPECT_TRUE(ui.finishScreens()) << "a screen coroutine outlived its test"; }

    WalletHomeTest() {
        // Set before a test can touch the connection, so that every provider of this wallet dials
        // the fake node.
        wallet.connectionFactory = node.factory();
        node.balances[idOf(kDevAddress)] = nuvt(1000000);
        node.balances[idOf(kUser2Address)] = nuvt(7);
        auto& screens = wallet.context.screens;
        // The stubs for Accounts and Add Account keep the builder they are given and never call
        // it. A test calls it instead, in the place of a user who goes on from there.
        screens.accounts = [this](nuv::ui::ScreenBuilder onAddAccount) {
            onAddAccount_ = std::move(onAddAccount);
            return std::make_unique<ScreenState>(QStringLiteral("test/Accounts.qml"));
        };
        screens.addAccount = [this](nuv::ui::ScreenBuilder onAdded) {
            onAdded_ = std::move(onAdded);
            return std::make_unique<ScreenState>(QStringLiteral("test/AddAccount.qml"));
        };
        screens.send = [] { return std::make_unique<ScreenState>(QStringLiteral("test/Send.qml")); };
        screens.staking = [] { return std::make_unique<ScreenState>(QStringLiteral("test/Staking.qml")); };
        screens.productionInformation = [] { return std::make_unique<ScreenState>(QStringLiteral("test/Release.qml")); };
        screens.aiPredictions = [] { return std::make_unique<ScreenState>(QStringLiteral("test/Workspace.qml")); };
    }

    // An account whose phrase no longer waits for backup.
    nuv::wallet::WalletAccount add(const std::string& phrase, const std::string& name) {
        // The clock moves before each account, so two accounts added in one test do not share a
        // time.
        wallet.clock.advance(1ms);
        auto account = runTask(wallet.accounts.addAccount(phrase, name));
        // Without this, the home screen would push the Accounts screen over itself after its
        // second frame, and the tests that expect home on top would see another page.
        wallet.accounts.clearPendingRevealForAccount(account.id);
        return account;
    }

    // A home screen on its own, not yet drawn.
    WalletHomeScreen* show() {
        // The navigator owns the screen; the raw pointer is good as long as the screen stays on
        // the stack. The weak pointer kept in `homes_` lets TearDown see that it is really gone.
        auto* home = ui.show(std::make_unique<WalletHomeScreen>(wallet.context));
        homes_.emplace_back(home);
        return home;
    }

    // The home screen, its first frame drawn and its start finished.
    WalletHomeScreen* start() {
        // The first frame sets off the connection, the balance and history reads and the look at
        // the device; waiting for idle then leaves the screen settled. A test that needs to see
        // the state before this uses show().
        auto* home = show();
        ui.frames.frame();
        idle(home);
        return home;
    }

    // Until every flow of the screen has ended.
    static void idle(WalletHomeScreen* home) {
        // Each running flow of a screen holds a guard. A flow that has not begun holds none, so
        // call this only after the action that starts it; where a reaction comes later, the tests
        // wait for its visible result first.
        EXPECT_TRUE(waitUntil([&] { return home->activeGuards() == 0; })) << "a flow of the screen is still running";
    }

    // No flow of a screen may outlive its test: the fake node goes with it.
    void TearDown() override {
        // Replacing the whole stack takes the home screens off it. Their destruction may have to
        // wait for flows still running, which is what the wait below is for.
        ui.navigator.resetTo(std::make_unique<ScreenState>(QStringLiteral("test/Blank.qml")));
        // Both conditions are needed: a screen may be gone while a request is still out on a
        // client, and the node may be quiet while a screen still lives.
        EXPECT_TRUE(waitUntil([&] {
            return node.pendingCalls() == 0 &&
                   std::all_of(homes_.begin(), homes_.end(), [](const auto& home) { return home.isNull(); });
        })) << "a home screen's flow outlived its test";
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // wallet with its connection goes before the node its callbacks point to, and the harness goes
    // last.
    nuv::test::UiHarness ui;
    FakeNode node;
    nuv::test::WalletContext wallet;
    // The builders the stubs received most recently; empty until the matching stub screen has been
    // made.
    nuv::ui::ScreenBuilder onAddAccount_;
    nuv::ui::ScreenBuilder onAdded_;
    std::vector<QPointer<WalletHomeScreen>> homes_;
};

TEST_F(WalletHomeTest, WithoutAnAccountItShowsPlaceholdersAndRefreshesNothing) {
    // Uses show() and not start(), since the first checks are about the screen before its first
    // frame, when neither the connection nor the device has been asked.
    auto* home = show();
    EXPECT_EQ(home->connectionText(), "Disconnected.");
    EXPECT_EQ(home->connectionTone(), "muted");
    EXPECT_FALSE(home->biometricSwitchEnabled()) << "still reading the device";
    ui.frames.frame();
    idle(home);
    EXPECT_EQ(home->connectionText(), "Connected to Nuv node.");
    EXPECT_EQ(home->connectionTone(), "success");
    EXPECT_FALSE(home->hasAccount());
    EXPECT_EQ(home->accountName(), "No active account");
    EXPECT_EQ(home->accountAddress(), "-");
    EXPECT_EQ(home->balanceText(), "Balance: 0 NUVT");
    EXPECT_TRUE(home->historyRows().isEmpty());
    EXPECT_EQ(home->historyPlaceholder(), "No transfers or staking activity yet.");
    EXPECT_EQ(ui.messenger.messages, QStringList{"No active account to refresh balance for"});

    home->refreshHistory();  // the button is disabled; the action does nothing
    EXPECT_FALSE(home->historyLoading());
    // A history scan asks for the best block number, so a log without "number" shows that no scan
    // began.
    EXPECT_FALSE(node.reads.contains("number"));
    EXPECT_EQ(ui.view.pages, QStringList{"qml/screens/WalletHomePage.qml"});
}

TEST_F(WalletHomeTest, StartConnectsLogsTheChainReadsTheBalanceAndTheDeviceState) {
    add(kDevPhrase, "Dev");
    // The stored switch is off while the device supports login. The two differ so that the checks
    // below can tell the stored value from whether the switch can be used.
    wallet.auth.biometricEnabled = false;
    wallet.auth.deviceStatus.isDeviceSupported = true;
    // Has to exist before the screen starts, as the endpoint and chain lines are written during
    // the start.
    LogCapture log;
    auto* home = start();
    EXPECT_TRUE(log.lines.contains("Nuv WS endpoint at runtime: wss://127.0.0.1:9944/"));
    EXPECT_TRUE(log.lines.contains("Connected to chain: Nuv Development"));
    EXPECT_EQ(home->accountName(), "Dev");
    EXPECT_EQ(home->accountAddress().toStdString(), kDevAddress);
    EXPECT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
    EXPECT_FALSE(home->balanceLoading());
    EXPECT_EQ(home->balanceAccountId(), wallet.accounts.activeAccount()->id);
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
    EXPECT_FALSE(home->biometricEnabled()) << "the stored switch";
    EXPECT_TRUE(home->biometricSwitchEnabled());
    EXPECT_EQ(home->biometricSubtitle(),
              "Use Face ID, Touch ID, Windows Hello, or device credentials when available.");
    // The first frame with an account also refreshes balance and history; the
    // start's own balance read joins the one already under way.
    EXPECT_EQ(node.reads.count("account " + QString::fromStdString(kDevAddress)), 1);
    EXPECT_TRUE(node.reads.contains("number"));
    // A phrase awaiting reveal would open the Accounts screen at the end of this second frame, so
    // the check for a single page comes after it.
    ui.frames.frame();
    spinFor(10ms);
    EXPECT_EQ(ui.view.pages.size(), 1) << "no phrase awaits reveal: nothing is pushed";
}

TEST_F(WalletHomeTest, TheChainNameLineFollowsTheAnswer) {
    struct Case {
        FakeReply reply;
        QString line;
    };
    // The padded name is trimmed and logged as NUV-MAINNET, while "Nuv Development" in the test
    // above is logged unchanged. A node that answers with an RPC error still counts as connected
    // and gets the name NUV; any other failure is logged as a failed health check with no chain
    // name.
    const Case cases[] = {
        {FakeReply::result(" Nuv Mainnet "), "Connected to chain: NUV-MAINNET"},
        {FakeReply::error(-32601, "Method not found"), "Connected to chain: NUV"},
        {FakeReply::fail(std::make_exception_ptr(nuv::StateError("boom"))), "RPC health check failed: Bad state: boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        node.chainReply = c.reply;
        LogCapture log;
        // Every case puts another home screen over the same wallet. Its start asks for the chain
        // name again, so the reply set just above is the one it sees.
        start();
        EXPECT_TRUE(log.lines.contains(c.line)) << log.lines.join("\n").toStdString();
    }
}

TEST_F(WalletHomeTest, APhraseAwaitingRevealOpensTheAccountsScreenWhoseAddScreenLeadsToANewHome) {
    // Goes to the account manager directly, because the fixture's add() would clear the very mark
    // this test needs.
    runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));  // pending reveal
    start();
    EXPECT_EQ(ui.view.pages.size(), 1);
    ui.frames.frame();  // the end of the next frame
    EXPECT_EQ(ui.view.pages.last(), "test/Accounts.qml");

    ASSERT_TRUE(onAddAccount_);
    // Walks the builders one by one: Accounts was given one that makes Add Account, and Add
    // Account was given one that makes a new home screen. The last is built but never shown.
    auto addScreen = onAddAccount_();
    ASSERT_TRUE(addScreen);
    EXPECT_EQ(addScreen->page(), "test/AddAccount.qml");
    ASSERT_TRUE(onAdded_);
    auto next = onAdded_();
    EXPECT_NE(qobject_cast<WalletHomeScreen*>(next.get()), nullptr);
}

TEST_F(WalletHomeTest, BalanceRefreshFailuresAreReported) {
    struct Case {
        const char* what;
        bool down;
        std::optional<FakeReply> reply;
        std::string address;
        QString message;
        QString note;
    };
    // A balance that could not be read is not shown as 0: it is not known,
    // and the line under it says why.
    const Case cases[] = {
        {"node down", true, std::nullopt, kDevAddress, "Not connected to Nuv node",
         "Not connected to Nuv node (Bad state: The node is down)."},
        {"no element", false, FakeReply::fail(std::make_exception_ptr(nuv::StateError("No element"))), kDevAddress,
         "Balance unavailable for this account (No element from node).",
         "Balance unavailable for this account (No element from node)."},
        {"node refuses", false, FakeReply::error(-32000, "Client error"), kDevAddress,
         "Error fetching balance: RPC error -32000: Client error",
         "Error fetching balance: RPC error -32000: Client error"},
        {"undecodable address", false, std::nullopt, "not-an-address", "Error fetching balance: FormatException: ",
         "Error fetching balance: FormatException: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node.down = c.down;
        // Cleared for each case because emplace leaves an existing entry as it is; the reply of
        // the case before would otherwise stay.
        node.balanceReply.clear();
        if (c.reply) node.balanceReply.emplace(idOf(kDevAddress), *c.reply);
        // The account list is written straight into the store, since the third field must also
        // hold text that no phrase would lead to. The reload that follows makes the account
        // manager take it up.
        wallet.store.seed("accounts_list",
                          "[" + nuv::wallet::WalletAccount{"1", "Dev", c.address}.toJson().dump() + "]");
        runTask(wallet.accounts.loadAccounts());
        ui.messenger.messages.clear();
        // No frame is drawn, so the refresh below is the only flow, and exactly one message is
        // expected from it.
        auto* home = show();
        runTask(home->refreshBalanceFlow());
        ASSERT_EQ(ui.messenger.messages.size(), 1);
        // Compared by its start only, because the decoding error goes on with details this test
        // leaves open.
        EXPECT_TRUE(ui.messenger.messages[0].startsWith(c.message)) << ui.messenger.messages[0].toStdString();
        EXPECT_FALSE(home->balanceLoading());
        EXPECT_EQ(home->balanceText(), "Balance: not known");
        EXPECT_TRUE(home->balanceNote().startsWith(c.note)) << home->balanceNote().toStdString();
    }
}

// A wallet that unlocks while the node is silent builds a new home screen
// that has read no balance yet.
TEST_F(WalletHomeTest, ABalanceNotReadIsNeverShownAsANumber) {
    add(kDevPhrase, "Dev");
    node.down = true;
    auto* home = show();
    EXPECT_EQ(home->balanceText(), "Balance: not known");
    ui.frames.frame();
    idle(home);
    EXPECT_EQ(home->balanceText(), "Balance: not known");
    EXPECT_EQ(home->balanceNote(), "Not connected to Nuv node (Bad state: The node is down).");

    node.down = false;
    // Slows the connection check so that the waiting text can be seen between the call and the
    // answer.
    node.healthDelay = 30ms;
    home->refreshBalance();
    EXPECT_EQ(home->balanceText(), "Balance: reading from the node...") << "the wait says what it waits for";
    EXPECT_EQ(home->balanceNote(), "");
    idle(home);
    EXPECT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
    EXPECT_EQ(home->balanceNote(), "");

    // A balance read once stays while the node is away.
    node.down = true;
    // Having read 1000000 once, the screen keeps that number through a failed refresh and shows no
    // note; "not known" is for an account whose balance has never been read.
    runTask(home->refreshBalanceFlow());
    EXPECT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
    EXPECT_EQ(home->balanceNote(), "");
}

// Nothing retries by itself, but once any screen has made a connection, the
// balance and history that found none are read.
TEST_F(WalletHomeTest, WhatFoundNoConnectionIsReadOnceAConnectionIsMade) {
    add(kDevPhrase, "Dev");
    node.down = true;
    auto* home = start();
    ASSERT_EQ(home->balanceText(), "Balance: not known");
    ASSERT_EQ(home->historyError(), "History unavailable while disconnected.");

    node.down = false;
    node.reads.clear();
    // Connects from outside the home screen, as another screen would. Home is not told by this
    // test; it has to hear of the new connection itself.
    runTask(wallet.context.connection().ensureConnected());
    // Waits for the result and not for idle(), which could return before the screen has begun to
    // react to the connection.
    EXPECT_TRUE(waitUntil([&] { return home->balanceText() == "Balance: 1000000 NUVT" && !home->historyLoading(); }))
        << home->balanceText().toStdString();
    idle(home);
    EXPECT_EQ(home->balanceNote(), "");
    EXPECT_EQ(home->historyError(), "");
    EXPECT_TRUE(node.reads.contains("number")) << "the history was scanned";

    // Read once: a later connection reads nothing more.
    node.reads.clear();
    // Drops and makes the connection again with nothing left to catch up on, so the log has to
    // stay empty.
    runTask(wallet.context.connection().disconnect());
    runTask(wallet.context.connection().ensureConnected());
    spinFor(20ms);
    EXPECT_TRUE(node.reads.isEmpty()) << node.reads.join(", ").toStdString();
}

TEST_F(WalletHomeTest, AnUnreadableBalanceIsUnavailableAndSaidOnceUntilARead) {
    add(kDevPhrase, "Dev");
    node.balanceReply.emplace(idOf(kDevAddress), FakeReply::error(-32000, "Client error"));
    auto* home = start();
    EXPECT_EQ(home->balanceText(), "Balance: not known");
    EXPECT_EQ(ui.messenger.messages, QStringList{"Error fetching balance: RPC error -32000: Client error"})
        << "the first frame's two refreshes say it once";
    node.balanceReply.clear();
    // The good read succeeds after the error and replaces "not known" with the number.
    runTask(home->refreshBalanceFlow());
    EXPECT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
}

TEST_F(WalletHomeTest, TheRefreshIsBusyFromItsFirstMomentAndOneAtATime) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    node.reads.clear();
    // Keeps the first refresh in its connection check for 30 ms, so the second call surely comes
    // while the first is under way.
    node.healthDelay = 30ms;
    home->refreshBalance();
    EXPECT_TRUE(home->balanceLoading()) << "busy while the connection is checked";
    home->refreshBalance();
    idle(home);
    EXPECT_FALSE(home->balanceLoading());
    // One line in the log proves both points: the second call sent no read of its own, and the
    // first still finished.
    EXPECT_EQ(node.reads, QStringList{"account " + QString::fromStdString(kDevAddress)});
}

TEST_F(WalletHomeTest, ALateBalanceOfThePreviousAccountIsDropped) {
    const auto dev = add(kDevPhrase, "Dev");
    const auto second = add(kUser2Phrase, "Second");
    // Makes Dev active whatever adding the second account did to the choice.
    runTask(wallet.accounts.setActive(dev.id));
    // The delays are far apart so that the answers arrive in a fixed order: Dev's old one first,
    // after 40 ms, while the new account's read still has more than a second to go.
    node.balanceDelay[idOf(kDevAddress)] = 40ms;
    node.balanceDelay[idOf(kUser2Address)] = 1500ms;
    auto* home = show();
    // Connected beforehand, so that dialling does not come between the refresh and the balance
    // read it is meant to time.
    runTask(wallet.context.connection().ensureConnected());

    home->refreshBalance();
    ASSERT_TRUE(waitUntil([&] { return node.reads.contains("account " + QString::fromStdString(kDevAddress)); }));
    EXPECT_TRUE(home->balanceLoading());
    runTask(wallet.accounts.setActive(second.id));
    EXPECT_EQ(home->balanceAccountId(), second.id) << "stored at once on the change";
    ui.frames.frame();  // clears the balance, refreshes for the new account
    // Dev's answer (40 ms) comes while the second account's (1.5 s) is still out.
    ASSERT_TRUE(waitUntil([&] { return !node.balancePending(kDevAddress) && node.balancePending(kUser2Address); }));
    QCoreApplication::processEvents();  // the answer resumes its reader on a later turn
    EXPECT_EQ(home->balanceText(), "Balance: reading from the node...") << "Dev's late 1000000 is dropped";
    EXPECT_TRUE(home->balanceLoading()) << "the new account's read keeps its flag";
    idle(home);
    EXPECT_EQ(home->balanceText(), "Balance: 7 NUVT");
    EXPECT_FALSE(home->balanceLoading());
}

TEST_F(WalletHomeTest, DeletingTheLastAccountClearsTheBalance) {
    const auto dev = add(kDevPhrase, "Dev");
    auto* home = start();
    ASSERT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
    runTask(wallet.accounts.deleteAccount(dev.id));
    // The screen takes up the change of account at the next frame, so nothing is checked before
    // it. With no account left the text is 0 and not "not known", as there is no balance to be
    // unsure of.
    ui.frames.frame();
    idle(home);
    EXPECT_EQ(home->balanceText(), "Balance: 0 NUVT");
    EXPECT_EQ(ui.messenger.messages, QStringList{"No active account to refresh balance for"});
    EXPECT_EQ(home->accountName(), "No active account");
}

TEST_F(WalletHomeTest, HistoryRefreshMergesTheScanOrSaysWhyNot) {
    add(kDevPhrase, "Dev");
    node.best = 3;  // the scan starts at block 2
    node.events[2] = {transferEvent(kDevAddress, kUser2Address, nuvt(1))};
    auto* home = show();
    runTask(home->refreshHistoryFlow());
    EXPECT_EQ(home->historyError(), "");
    EXPECT_FALSE(home->historyLoading());
    const QVariantList rows = home->historyRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("label"), "Sent to 5Cd88V...sHVvfW");
    EXPECT_EQ(rows[0].toMap().value("counterparty").toString().toStdString(), kUser2Address);
    EXPECT_EQ(rows[0].toMap().value("status"), "Block 2");
    EXPECT_EQ(rows[0].toMap().value("amount"), "-1 NUVT");
    EXPECT_EQ(home->historyPlaceholder(), "");

    LogCapture log;
    // The scan now fails on the best block number. The connection itself is good, which is why the
    // error speaks of a failed refresh and not of being disconnected.
    node.numberReply = FakeReply::error(-32000, "State already discarded");
    runTask(home->refreshHistoryFlow());
    EXPECT_EQ(home->historyError(), "Could not refresh recent transfer history.");
    EXPECT_TRUE(log.mentions("HISTORY: refresh failed: RPC error -32000: State already discarded"));
    EXPECT_EQ(home->historyRows().size(), 1) << "the stored entries stay";

    // The client is still there, but its health check fails and the new dial throws, so the
    // history reports the lost connection.
    node.down = true;
    runTask(home->refreshHistoryFlow());
    EXPECT_EQ(home->historyError(), "History unavailable while disconnected.");
    EXPECT_FALSE(home->historyLoading());
    EXPECT_EQ(home->connectionText(), "Connection error: Bad state: The node is down.");
    EXPECT_EQ(home->connectionTone(), "danger");
}

// The balance beside the history is never older than it: a refresh that
// finds money of the account moved on chain (a submitted send confirmed, a
// transfer received) reads the balance once more; one that finds nothing
// new reads none.
TEST_F(WalletHomeTest, AHistoryRefreshThatFindsMoneyMovedReadsTheBalanceAgain) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    ASSERT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
    const QString balanceRead = "account " + QString::fromStdString(kDevAddress);
    // Recorded as submitted and not yet seen on chain. Block 2 has no body in the fake node, so
    // the Transfer event is all that the refresh can match this entry with.
    runTask(wallet.history.recordSubmittedSend(nuvt(1), kDevAddress, kUser2Address, "0x01"));
    ASSERT_EQ(home->historyRows().value(0).toMap().value("status"), "Submitted");

    node.best = 3;
    node.events[2] = {transferEvent(kDevAddress, kUser2Address, nuvt(1))};
    // One token sent and a fee of 0.01149 leave 1000000 - 1 - 0.01149 = 999998.98851.
    node.balances[idOf(kDevAddress)] = *nuv::wallet::parseNuvToUnits("999998.98851");
    node.reads.clear();
    home->refreshHistory();
    idle(home);
    EXPECT_EQ(home->historyRows().value(0).toMap().value("status"), "Block 2");
    EXPECT_EQ(home->balanceText(), "Balance: 999998.98851 NUVT");
    EXPECT_EQ(node.reads.count(balanceRead), 1);

    node.reads.clear();
    home->refreshHistory();
    idle(home);
    EXPECT_EQ(node.reads.count(balanceRead), 0) << "nothing new on chain";

    node.best = 4;
    node.events[3] = {transferEvent(kUser2Address, kDevAddress, nuvt(2))};
    // The 2 NUVT received come on top: 999998.98851 + 2 = 1000000.98851. The receiver pays no fee.
    node.balances[idOf(kDevAddress)] = *nuv::wallet::parseNuvToUnits("1000000.98851");
    node.reads.clear();
    home->refreshHistory();
    idle(home);
    const QVariantList rows = home->historyRows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const QVariant& row) {
        return row.toMap().value("label").toString() == "Received from 5Cd88V...sHVvfW";
    }));
    EXPECT_EQ(home->balanceText(), "Balance: 1000000.98851 NUVT");
    EXPECT_EQ(node.reads.count(balanceRead), 1);
}

// A submission that the chain ran and failed still cost its fee: the refresh
// whose scan first marks it failed reads the balance once more; a later one
// that finds it failed again reads none.
TEST_F(WalletHomeTest, AHistoryRefreshThatFindsASubmissionFailedReadsTheBalanceAgain) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    const QString balanceRead = "account " + QString::fromStdString(kDevAddress);
    // The block's body: the account's failed extrinsic at index 1, named by
    // its hash as "author_submitExtrinsic" gave it.
    const Bytes extrinsic = {0x84, 0x00, 0x11, 0x22, 0x33};
    // The recorded hash is computed from the same bytes that the block body will contain, so the
    // refresh can find the extrinsic by hashing what it reads.
    const std::string hash = nuv::crypto::toHex(nuv::crypto::blake2b256(extrinsic));
    runTask(wallet.history.recordSubmittedSend(nuvt(1), kDevAddress, kUser2Address, hash));
    for (const auto& client : node.clients) {
        if (!client) continue;
        // The start has already connected, so the handler is replaced on the clients that exist.
        // It gives the same body for every block asked, with the account's extrinsic at index 1,
        // the index that the events below carry.
        client->scriptAlways("chain_getBlock", [extrinsic](const nuv::rpc::Json&) {
            const nuv::rpc::Json body = nuv::rpc::Json::array({"0x00", nuv::crypto::toHex(extrinsic)});
            return FakeReply::result({{"block", {{"header", nuv::rpc::Json::object()}, {"extrinsics", body}}}});
        });
    }
    using types::frame_system::Phase;
    using types::nuv_runtime::RuntimeEvent;
    node.best = 3;
    node.events[2] = {
        {Phase::ApplyExtrinsic{1},
         RuntimeEvent::TransactionPayment{
             types::pallet_transaction_payment::pallet::Event::TransactionFeePaid{idOf(kDevAddress), nuvt(1) / 100, 0}},
         {}},
        {Phase::ApplyExtrinsic{1},
         RuntimeEvent::System{types::frame_system::pallet::Event::ExtrinsicFailed{
             types::sp_runtime::DispatchError::BadOrigin{}, types::frame_system::DispatchEventInfo{}}},
         {}},
    };
    // The failed send moved nothing, but its fee of nuvt(1) / 100 was paid: 1000000 - 0.01 =
    // 999999.99.
    node.balances[idOf(kDevAddress)] = *nuv::wallet::parseNuvToUnits("999999.99");
    node.reads.clear();
    home->refreshHistory();
    idle(home);
    ASSERT_EQ(home->historyRows().size(), 1);
    EXPECT_EQ(home->historyRows().value(0).toMap().value("status"), "Failed on chain");
    EXPECT_EQ(node.reads.count(balanceRead), 1);
    EXPECT_EQ(home->balanceText(), "Balance: 999999.99 NUVT");

    node.reads.clear();
    home->refreshHistory();
    idle(home);
    EXPECT_EQ(home->historyRows().value(0).toMap().value("status"), "Failed on chain");
    EXPECT_EQ(node.reads.count(balanceRead), 0) << "failed before: nothing new";
}

// The chain tells of a send to oneself only by its fee: the refresh that
// finds the extrinsic settles its row in its block, with no sign of money
// gone, and reads the balance that paid the fee.
TEST_F(WalletHomeTest, ASendToOneselfShowsItsBlockAndTheBalanceAfterItsRefresh) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    const QString balanceRead = "account " + QString::fromStdString(kDevAddress);
    const Bytes extrinsic = {0x84, 0x00, 0x44, 0x55};
    const std::string hash = nuv::crypto::toHex(nuv::crypto::blake2b256(extrinsic));
    // The receiver is the sender's own account spelled under prefix 0, so a comparison of the two
    // address texts would take it for someone else.
    runTask(wallet.history.recordSubmittedSend(nuvt(3), kDevAddress, withPrefix(kDevAddress, 0), hash));
    ASSERT_EQ(home->historyRows().value(0).toMap().value("status"), "Submitted");

    // With 86 as the best block the scan starts at 85, where the extrinsic sits at index 1 of the
    // body and its events carry the same index.
    node.best = 86;
    node.bodies[85] = {Bytes{0x00}, extrinsic};
    node.events[85] = selfTransferEvents(kDevAddress, *nuv::wallet::parseNuvToUnits("0.01149"));
    node.balances[idOf(kDevAddress)] = *nuv::wallet::parseNuvToUnits("999999.98851");
    node.reads.clear();
    home->refreshHistory();
    idle(home);
    const QVariantList rows = home->historyRows();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows[0].toMap();
    EXPECT_EQ(row.value("status"), "Block 85");
    // The send was recorded to the prefix 0 spelling, which shortens to 12bzRJ...2m1iZU. The
    // settled row names the account under prefix 42 instead.
    EXPECT_EQ(row.value("label"), "Sent to 5DfhGy...1EqRzV");
    EXPECT_EQ(row.value("amount"), "3 NUVT");
    EXPECT_EQ(row.value("tone"), "muted");
    EXPECT_EQ(home->balanceText(), "Balance: 999999.98851 NUVT");
    EXPECT_EQ(node.reads.count(balanceRead), 1);

    node.reads.clear();
    home->refreshHistory();
    idle(home);
    // The whole rows are compared, so a second refresh may neither add an entry nor change the
    // settled one.
    EXPECT_EQ(home->historyRows(), rows);
    EXPECT_EQ(node.reads.count(balanceRead), 0) << "settled before: nothing new";
}

// A send to another account of the wallet: the sender's refresh settles the
// receipt as well, which the receiver's own scan, shown too late, never
// reaches.
TEST_F(WalletHomeTest, TheSendersRefreshSettlesTheReceiptOfAnotherAccountOfTheWallet) {
    const auto user2 = add(kUser2Phrase, "User 2");
    const auto dev = add(kDevPhrase, "Dev");
    runTask(wallet.accounts.setActive(dev.id));
    auto* home = start();
    // Both sides of one send are stored under the same hash: the sent entry for Dev and the
    // received entry for User 2. Only Dev's history is refreshed next.
    runTask(wallet.history.recordSubmittedSend(nuvt(2), kDevAddress, kUser2Address, "0x76"));
    runTask(wallet.history.recordSubmittedReceive(kUser2Address, nuvt(2), kDevAddress, "0x76"));
    node.best = 77;
    node.events[76] = {transferEvent(kDevAddress, kUser2Address, nuvt(2))};
    home->refreshHistory();
    idle(home);
    ASSERT_EQ(home->historyRows().value(0).toMap().value("status"), "Block 76");

    // This makes the best block 199, so the receiver's scan starts at 198. A run of 122 blocks
    // from there ends at 77, one short of the transfer in block 76.
    node.best = 76 + 122 + 1;  // the receiver's window ends above block 76
    node.reads.clear();
    runTask(wallet.accounts.setActive(user2.id));
    ui.frames.frame();  // the account change refreshes the receiver's history
    idle(home);
    const QVariantList rows = home->historyRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("label"), "Received from 5DfhGy...1EqRzV");
    EXPECT_EQ(rows[0].toMap().value("amount"), "+2 NUVT");
    EXPECT_EQ(rows[0].toMap().value("status"), "Block 76");
    EXPECT_TRUE(node.reads.contains("events 198")) << "the receiver's own scan ran";
    EXPECT_FALSE(node.reads.contains("events 76"));
}

// Money that moved while a balance read is under way is read once more after
// it, never beside it: the balance shown is the later one.
TEST_F(WalletHomeTest, MoneyMovedDuringABalanceReadIsReadAgainAfterIt) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    const QString balanceRead = "account " + QString::fromStdString(kDevAddress);
    node.reads.clear();
    // A delay long enough to change the node's state while the first read is still out.
    node.balanceDelay[idOf(kDevAddress)] = 2s;
    home->refreshBalance();
    // Its answer (the balance before) is out; it is taken only when the loop runs.
    ASSERT_TRUE(waitUntil([&] { return node.balancePending(kDevAddress); }));
    // The waiting read already carries the old balance and its delay. From here on only a later
    // read sees 999990, and it is answered at once.
    node.balanceDelay.clear();
    node.balances[idOf(kDevAddress)] = nuvt(999990);
    // Called while a read is running, this must be remembered and not dropped: the answer under
    // way was made before the money moved.
    home->moneyMoved();
    EXPECT_EQ(node.reads.count(balanceRead), 1) << "no second read beside the first";
    idle(home);
    EXPECT_EQ(node.reads.count(balanceRead), 2);
    EXPECT_EQ(home->balanceText(), "Balance: 999990 NUVT");
    EXPECT_FALSE(home->balanceLoading());
}

// A stake's outcome ("Live transaction ...: Succeeded and finalized.") moves
// the balance, and no activity entry tells home so. Told on any screen, home
// reads its balance once: at once when it is on top, else when it is next on
// top, and not for an outcome of another account.
TEST_F(WalletHomeTest, AnOutcomeToldOnAnyScreenReadsTheBalanceOnceHomeIsOnTop) {
    add(kDevPhrase, "Dev");
    // Refers to the context and the navigator of the fixture, and as a local it is gone before
    // they are.
    nuv::ui::SubmissionOutcomeTeller teller(wallet.context, ui.navigator);
    auto* home = start();
    ASSERT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
    const QString balanceRead = "account " + QString::fromStdString(kDevAddress);
    const std::string call = "AiPredictions.stake_on_prediction_outcome_side";
    auto& live = wallet.context.liveSubmission;
    // Plays a whole submission whose own screen is gone: begin, then finish with false, which
    // leaves the outcome for the teller. It returns once the teller's message is out, so the
    // screens have been told by then.
    const auto told = [&](const std::string& signer) {
        // The message count is taken first, since the same text may already be in the list from an
        // earlier call.
        const qsizetype before = ui.messenger.messages.size();
        live.begin(call);
        live.finish(nuv::workspace::Phase6bSubmissionOutcome{
                        call,
                        nuv::test::recordIn(nuv::predictions::TransactionLifecycleState::succeeded,
                                            nuv::test::at(), "7", true, signer),
                        std::nullopt},
                    false);
        EXPECT_TRUE(waitUntil([&] { return ui.messenger.messages.size() > before; }));
        EXPECT_EQ(ui.messenger.messages.last(),
                  QString::fromStdString("Live transaction " + call + ": Succeeded and finalized."));
    };

    // Told while Accounts is on top: nothing is read behind it.
    home->openAccounts();
    ASSERT_NE(ui.navigator.top(), home);
    node.balances[idOf(kDevAddress)] = *nuv::wallet::parseNuvToUnits("999992.92025");
    node.reads.clear();
    told(kDevAddress);
    // Gives a wrongly started read time to show up in the log before the check that there was
    // none.
    spinFor(20ms);
    EXPECT_EQ(node.reads.count(balanceRead), 0);
    // Home on top again: read once, and only once.
    ui.navigator.pop();
    idle(home);
    EXPECT_EQ(home->balanceText(), "Balance: 999992.92025 NUVT");
    EXPECT_EQ(node.reads.count(balanceRead), 1);
    // A second trip to Accounts and back, with no new outcome in between, must not read again; the
    // pending read was used up by the first return.
    home->openAccounts();
    ui.navigator.pop();
    idle(home);
    EXPECT_EQ(node.reads.count(balanceRead), 1);

    // Told on home: read at once.
    node.balances[idOf(kDevAddress)] = *nuv::wallet::parseNuvToUnits("999991.9");
    // Home is on top now, so the read follows the message without any navigation.
    told(kDevAddress);
    idle(home);
    EXPECT_EQ(home->balanceText(), "Balance: 999991.9 NUVT");
    EXPECT_EQ(node.reads.count(balanceRead), 2);

    // Another account's outcome moves none of this account's money.
    told(kUser2Address);
    idle(home);
    EXPECT_EQ(node.reads.count(balanceRead), 2);

    // An outcome that names no signer (it ended without a record) may be the
    // active account's: its balance is read again.
    node.balances[idOf(kDevAddress)] = *nuv::wallet::parseNuvToUnits("999991.8");
    const qsizetype before = ui.messenger.messages.size();
    live.begin(call);
    // No record, only a text, so there is no signer to compare with the active account.
    live.finish(nuv::workspace::Phase6bSubmissionOutcome{call, std::nullopt,
                                                         std::string("Not submitted: the node went away. Nothing was broadcast.")},
                false);
    EXPECT_TRUE(waitUntil([&] { return ui.messenger.messages.size() > before; }));
    idle(home);
    EXPECT_EQ(home->balanceText(), "Balance: 999991.8 NUVT");
    EXPECT_EQ(node.reads.count(balanceRead), 3);
}

TEST_F(WalletHomeTest, ShowsTheEightNewestEntries) {
    add(kDevPhrase, "Dev");
    // Nine entries a second apart, with amounts 1 to 9 in order of age, so the amount of a row
    // tells which entry it is.
    for (int i = 1; i <= 9; ++i) {
        wallet.clock.advance(1s);
        runTask(wallet.history.recordSubmittedSend(nuvt(i), kDevAddress, kUser2Address, "0x0" + std::to_string(i)));
    }
    // Neither a frame nor a scan is needed: the rows come from the stored history alone.
    auto* home = show();
    const QVariantList rows = home->historyRows();
    ASSERT_EQ(rows.size(), WalletHomeScreen::kHistoryRows);
    EXPECT_EQ(rows.front().toMap().value("amount"), "-9 NUVT");
    // Eight rows from the newest down are 9 to 2, so the entry of 1 NUVT is the one left out.
    EXPECT_EQ(rows.back().toMap().value("amount"), "-2 NUVT");
    EXPECT_EQ(rows.front().toMap().value("status"), "Submitted");
}

// Tests the row builder on its own, with no screen, node or stored history.
TEST(WalletHomeRows, LabelsSignsColoursAndIconsByKind) {
    struct Case {
        TransferHistoryKind kind;
        TransferDirection direction;
        std::string counterparty;
        QString label, amount, tone, icon;
    };
    // For stakes and unstakes the counterparty field holds "prediction:<id>:<side>". The side is
    // read in either case, and one that is neither yes nor no is left out of the label. The id may
    // be hexadecimal, so 0x2a shows as #42. A claim shows the same label whatever the field holds.
    const Case cases[] = {
        {TransferHistoryKind::transfer, TransferDirection::sent, kUser2Address, "Sent to 5Cd88V...sHVvfW",
         "-1.5 NUVT", "danger", "arrowOut"},
        {TransferHistoryKind::transfer, TransferDirection::received, kUser2Address, "Received from 5Cd88V...sHVvfW",
         "+1.5 NUVT", "success", "arrowIn"},
        {TransferHistoryKind::stakingBonded, TransferDirection::sent, "", "Staked", "-1.5 NUVT", "warning", "lock"},
        {TransferHistoryKind::stakingUnbonded, TransferDirection::sent, "", "Unbonding", "1.5 NUVT", "info", "lockOpen"},
        {TransferHistoryKind::stakingWithdrawn, TransferDirection::sent, "", "Withdrawn from staking", "+1.5 NUVT",
         "success", "savings"},
        {TransferHistoryKind::aiPredictionStake, TransferDirection::sent, "prediction:12:yes", "AI stake YES on #12",
         "-1.5 NUVT", "warning", "insights"},
        {TransferHistoryKind::aiPredictionStake, TransferDirection::sent, "prediction:7:maybe", "AI stake on #7",
         "-1.5 NUVT", "warning", "insights"},
        {TransferHistoryKind::aiPredictionUnstake, TransferDirection::sent, "prediction:0x2a:NO",
         "AI unstake NO on #42", "1.5 NUVT", "info", "minusCircle"},
        {TransferHistoryKind::aiPredictionClaim, TransferDirection::received, kUser2Address, "AI claim", "+1.5 NUVT",
         "success", "gift"},
        {TransferHistoryKind::aiPredictionClaim, TransferDirection::received, "Prediction:3:yes", "AI claim",
         "+1.5 NUVT", "success", "gift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        TransferHistoryEntry entry;
        entry.kind = c.kind;
        entry.direction = c.direction;
        entry.counterpartyAddress = c.counterparty;
        // Divided after the scaling to units, so half a token is kept and the rows show 1.5.
        entry.amount = nuvt(3) / 2;
        const auto row = nuv::ui::detail::transferHistoryRow(entry);
        EXPECT_EQ(row.label, c.label);
        EXPECT_EQ(row.amount, c.amount);
        EXPECT_EQ(row.tone, c.tone);
        EXPECT_EQ(row.icon, c.icon);
        EXPECT_EQ(row.status, "Submitted");
        EXPECT_EQ(row.counterparty.isEmpty(), c.kind != TransferHistoryKind::transfer)
            << "only transfers show the counterparty";
    }
    // Between the account and itself, under any prefix: nothing left it and
    // nothing came; the label stays.
    for (const auto& [direction, prefix, label, icon] :
         {std::tuple{TransferDirection::sent, 0, "Sent to 12bzRJ...2m1iZU", "arrowOut"},
          std::tuple{TransferDirection::sent, 42, "Sent to 5DfhGy...1EqRzV", "arrowOut"},
          std::tuple{TransferDirection::received, 42, "Received from 5DfhGy...1EqRzV", "arrowIn"}}) {
        SCOPED_TRACE(label);
        TransferHistoryEntry self;
        self.accountAddress = kDevAddress;
        // The row has to compare account ids, since the prefix 0 spelling differs from the
        // account's own address as text.
        self.counterpartyAddress = withPrefix(kDevAddress, std::uint16_t(prefix));
        self.direction = direction;
        self.amount = nuvt(3);
        const auto row = nuv::ui::detail::transferHistoryRow(self);
        EXPECT_EQ(row.label, label);
        EXPECT_EQ(row.amount, "3 NUVT");
        EXPECT_EQ(row.tone, "muted");
        EXPECT_EQ(row.icon, icon);
    }
    TransferHistoryEntry onChain;
    // A block number is what makes an entry count as being on chain; without one, and not failed,
    // the status stays "Submitted".
    onChain.blockNumber = 4711;
    EXPECT_EQ(nuv::ui::detail::transferHistoryRow(onChain).status, "Block 4711");
    // A submission that the chain ran and refused no longer claims success.
    TransferHistoryEntry failed;
    failed.amount = nuvt(5);
    // A failed entry loses its sign and its colour along with its status, because the amount never
    // left the account.
    failed.failed = true;
    const auto row = nuv::ui::detail::transferHistoryRow(failed);
    EXPECT_EQ(row.status, "Failed on chain");
    EXPECT_EQ(row.amount, "5 NUVT");
    EXPECT_EQ(row.tone, "muted");
}

TEST(WalletHomeRows, ShortAddress) {
    // A shortened address is 6 + 3 + 6 = 15 characters long. Text of 14 or fewer is kept whole,
    // and from 15 on the middle is replaced by dots.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"abcdefghijklmn", "abcdefghijklmn"},
        {"abcdefghijklmno", "abcdef...jklmno"},
        {QString::fromStdString(kDevAddress), "5DfhGy...1EqRzV"},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(nuv::ui::detail::shortAddress(address), expected);
}

TEST_F(WalletHomeTest, ReturningFromSendWithTrueRefreshesBalanceThenHistory) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    // An invalid value, false, the integer 1 and true. Only the last may lead to a refresh.
    for (const QVariant& result : {QVariant(), QVariant(false), QVariant(1), QVariant(true)}) {
        SCOPED_TRACE(result.toString().toStdString());
        node.reads.clear();
        home->chooseAction(QStringLiteral("send"));
        ASSERT_EQ(ui.view.pages.last(), "test/Send.qml");
        ui.navigator.top()->close(result);
        idle(home);
        // The type is checked as well as the value: QVariant(1) converts to true but is not a
        // bool, so it must not count as a sent transfer.
        const bool refreshed = result.metaType() == QMetaType::fromType<bool>() && result.toBool();
        if (!refreshed) {
            EXPECT_TRUE(node.reads.isEmpty()) << node.reads.join(", ").toStdString();
            continue;
        }
        ASSERT_GE(node.reads.size(), 2);
        // The order shows that the history waits for the balance; run side by side, the two could
        // reach the node in either order.
        EXPECT_EQ(node.reads[0], "account " + QString::fromStdString(kDevAddress));
        EXPECT_EQ(node.reads[1], "number") << "the history after the balance";
    }
}

TEST_F(WalletHomeTest, ClosingTheWorkspaceRefreshesBalanceThenHistoryWhateverItGaveBack) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    // From the tile (an invokable of its own) and from the menu item.
    const std::vector<std::function<void()>> openers{[&] { home->openAiPredictions(); },
                                                     [&] { home->chooseAction(QStringLiteral("ai_predictions")); }};
    for (const auto& open : openers) {
        // Unlike the return from Send, the result is ignored here, so an invalid value and false
        // must both lead to the refresh.
        for (const QVariant& result : {QVariant(), QVariant(false)}) {
            node.reads.clear();
            open();
            ASSERT_EQ(ui.view.pages.last(), "test/Workspace.qml");
            EXPECT_TRUE(node.reads.isEmpty()) << "nothing is read while the workspace is open";
            ui.navigator.top()->close(result);
            idle(home);
            ASSERT_GE(node.reads.size(), 2);
            EXPECT_EQ(node.reads[0], "account " + QString::fromStdString(kDevAddress));
            EXPECT_EQ(node.reads[1], "number") << "the history after the balance";
        }
    }
}

TEST_F(WalletHomeTest, LeavingTheStakingScreenRefreshesBalanceThenHistory) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    node.reads.clear();
    home->chooseAction(QStringLiteral("staking"));
    ASSERT_EQ(ui.view.pages.last(), "test/Staking.qml");
    // Popped without any result, and the refresh still has to follow.
    ui.navigator.pop();
    idle(home);
    ASSERT_GE(node.reads.size(), 2);
    EXPECT_EQ(node.reads[0], "account " + QString::fromStdString(kDevAddress));
    EXPECT_EQ(node.reads[1], "number") << "the history after the balance";
}

TEST_F(WalletHomeTest, MenuAndCardActions) {
    add(kDevPhrase, "Dev");
    auto* home = start();
    QStringList labels;
    for (const QVariant& item : home->actionItems()) labels.append(item.toMap().value("label").toString());
    EXPECT_EQ(labels, (QStringList{"Accounts", "Send Funds", "Staking", "AI Predictions", "Network & Release"}));

    home->chooseAction(QStringLiteral("staking"));
    EXPECT_EQ(ui.view.pages.last(), "test/Staking.qml");
    ui.navigator.pop();
    home->chooseAction(QStringLiteral("release_info"));
    EXPECT_EQ(ui.view.pages.last(), "test/Release.qml");
    ui.navigator.pop();
    home->chooseAction(QStringLiteral("accounts"));
    EXPECT_EQ(ui.view.pages.last(), "test/Accounts.qml");
    ui.navigator.pop();
    spinFor(5ms);

    home->copyAddress();
    // The copy finishes on a later turn of the event loop; the message is the sign that the
    // clipboard has been written.
    ASSERT_TRUE(waitUntil([&] { return !ui.messenger.messages.isEmpty(); }));
    EXPECT_EQ(wallet.clipboard.contents, QString::fromStdString(kDevAddress));
    EXPECT_EQ(ui.messenger.messages, QStringList{"Address copied to clipboard"});
    // The fake clock jumps two minutes, and the spin then gives timed work its turn.
    wallet.clock.advance(120s);
    spinFor(5ms);
    EXPECT_EQ(wallet.clipboard.contents, QString::fromStdString(kDevAddress)) << "an address is not wiped";

    home->showAddressQr();
    auto* qr = ui.topDialogAs<nuv::ui::AccountQrDialogState>();
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->name(), "Dev");
    qr->copyAddress();
    // The messages were not cleared, so the dialog's own message is the second one.
    ASSERT_TRUE(waitUntil([&] { return ui.messenger.messages.size() == 2; }));
    EXPECT_EQ(ui.messenger.messages.last(), "Address copied: Dev");
}

TEST_F(WalletHomeTest, DeviceLoginSwitchAndPinChange) {
    add(kDevPhrase, "Dev");
    // A device without authentication: disabled and off, as on the unlock
    // screen, whatever is stored.
    wallet.auth.biometricEnabled = true;
    // The device reports nothing and the stored value is on. The switch shows on only when both
    // agree, so biometricEnabled() and biometricSwitchOn() differ here.
    auto* home = start();
    EXPECT_FALSE(home->biometricSwitchEnabled());
    EXPECT_TRUE(home->biometricEnabled()) << "the stored value";
    EXPECT_FALSE(home->biometricSwitchOn());
    EXPECT_EQ(home->biometricSubtitle(),
              "This device does not currently report biometric or secure device authentication support.");
    home->setBiometricLogin(true);
    spinFor(5ms);
    EXPECT_TRUE(wallet.auth.biometricWrites.empty());

    // A listed kind of biometrics is enough to make the switch usable; isDeviceSupported stays as
    // it was.
    wallet.auth.deviceStatus.availableBiometrics = {nuv::platform::BiometricKind::fingerprint};
    wallet.auth.biometricEnabled = false;
    // The device is looked at when a screen starts, so the new state is checked on a second home
    // screen.
    auto* second = start();
    ASSERT_TRUE(second->biometricSwitchEnabled());
    EXPECT_FALSE(second->biometricSwitchOn());
    second->setBiometricLogin(true);
    idle(second);
    EXPECT_EQ(wallet.auth.biometricWrites, std::vector<bool>{true});
    EXPECT_TRUE(second->biometricEnabled());
    EXPECT_TRUE(second->biometricSwitchOn());

    ui.messenger.messages.clear();
    // One result per call: the first change ends without success and must say nothing, the second
    // succeeds and is reported.
    wallet.auth.changePinResults = {false, true};
    second->changePin();
    idle(second);
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
    second->changePin();
    idle(second);
    EXPECT_EQ(ui.messenger.messages, QStringList{"PIN changed successfully."});
}

TEST_F(WalletHomeTest, TheConnectionLineFollowsTheProvider) {
    auto* home = show();
    // Begins with the line before any connection, so the list holds every state in order.
    QStringList seen{home->connectionText() + " " + home->connectionTone()};
    QObject::connect(home, &WalletHomeScreen::changed, [&] {
        const QString line = home->connectionText() + " " + home->connectionTone();
        // The signal also fires for changes that leave this line alone, so a line equal to the
        // last one is not added again.
        if (seen.last() != line) seen.append(line);
    });
    runTask(wallet.context.connection().ensureConnected());
    // The connection closes (here the client refused a frame): the line says
    // so at once, who closed it and why, and nothing reconnects by itself.
    node.clients.back()->setState(
        nuv::rpc::RpcClient::ConnectionState::disconnected,
        {"the node sent a frame the wallet cannot read: the JSON text nests deeper than 512 levels.",
         "the wallet closed the connection because the node sent a frame the wallet cannot read (the JSON text nests "
         "deeper than 512 levels)"});
    spinFor(20ms);
    // Every dial that succeeds appends a client, so a count of one shows that the closed
    // connection was not dialled again.
    EXPECT_EQ(node.clients.size(), 1u);
    runTask(wallet.context.connection().ensureConnected());
    node.down = true;
    // The client from the last dial fails its health check now, so it is given up and the new dial
    // throws. That is where the last three lines of the list come from.
    runTask(wallet.context.connection().ensureConnected());
    // The attempt releases the previous client before it dials; the line
    // still says "Connecting..." until the outcome.
    EXPECT_EQ(seen, (QStringList{"Disconnected. muted", "Connecting... warning", "Connected to Nuv node. success",
                                 "Connection error: The wallet closed the connection because the node sent a frame "
                                 "the wallet cannot read (the JSON text nests deeper than 512 levels). danger",
                                 "Connecting... warning", "Connected to Nuv node. success", "Disconnected. muted",
                                 "Connecting... warning", "Connection error: Bad state: The node is down. danger"}));
}

}  // namespace

}  // namespace wallet_home_screen_test
