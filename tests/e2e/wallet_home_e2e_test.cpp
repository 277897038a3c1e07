// The wallet home screen against the local test node: the development
// account's balance as the node holds it, and after a transfer and one more
// block, the transfer as a history row read from the chain.

#include "nuv/nuv.h"
#include "platform/crypto/ss58.h"
#include "support/devnode_fixture.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "support/wallet_test_support.h"
#include "ui/screens/send_flow.h"
#include "ui/screens/wallet_home_screen.h"
#include "wallet/account_signer.h"
#include "wallet/tx_service.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace wallet_home_e2e_test {

namespace {

using namespace std::chrono_literals;
using nuv::test::runTask;
using nuv::wallet::Amount;

const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
const std::string kUser2 = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";

// Spins the event loop until the condition holds (or the time is up).
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 60s) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        nuv::test::spinFor(20ms);
    }
    return true;
}

class WalletHomeE2eTest : public ::testing::Test {
protected:
    WalletHomeE2eTest() {
        const QString ca = node.caFile();
        const std::string url = node.url().toString().toStdString();
        wallet.connectionFactory = [ca, url] {
            return std::make_unique<nuv::wallet::NuvWalletProvider>(url, [ca](const QUrl& endpoint) {
                auto client = std::make_unique<nuv::rpc::JsonRpcClient>(endpoint, nuv::platform::SystemClock::instance(),
                                                                       nuv::rpc::JsonRpcClientOptions{ca});
                client->open();
                return std::unique_ptr<nuv::rpc::RpcClient>(std::move(client));
            });
        };
    }

    // What the send screen opened from home does: sends `amount` NUVT to the
    // recipient and closes with true.
    void sendFromHome(nuv::ui::WalletHomeScreen* home, const std::string& recipient, const QString& amount) {
        nuv::ui::SendScreen* send = nullptr;
        wallet.context.screens.send = [&] {
            auto screen = std::make_unique<nuv::ui::SendScreen>(wallet.context);
            send = screen.get();
            return std::unique_ptr<nuv::ui::ScreenState>(std::move(screen));
        };
        ui.messenger.messages.clear();
        home->openSend();
        ASSERT_TRUE(waitFor([&] { return send != nullptr; }));
        send->setRecipientText(QString::fromStdString(recipient));
        send->setAmount(amount);
        runTask(send->runSend());
        ASSERT_EQ(ui.messenger.messages.size(), 1);
        ASSERT_TRUE(ui.messenger.messages[0].startsWith("Transaction submitted: 0x"))
            << ui.messenger.messages[0].toStdString();
        // Home's refreshes after the send screen closed have ended.
        ASSERT_TRUE(waitFor([&] { return home->activeGuards() == 0; }));
    }

    // The development account's home, shown, connected and done reading;
    // null when it did not end reading.
    nuv::ui::WalletHomeScreen* showDevHome() {
        const auto account = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
        wallet.accounts.clearPendingRevealForAccount(account.id);
        auto* home = ui.show(std::make_unique<nuv::ui::WalletHomeScreen>(wallet.context));
        ui.frames.frame();
        return waitFor([&] { return !home->balanceLoading() && !home->historyLoading(); }) ? home : nullptr;
    }

    QString balanceTextOf(const std::string& address) {
        return "Balance: " + QString::fromStdString(nuv::wallet::formatNuv(freeBalance(address))) + " NUVT";
    }

    Amount freeBalance(const std::string& address) {
        auto& provider = wallet.context.connection();
        const auto decoded = nuv::crypto::ss58Decode(address);
        return runTask(provider.api()->queries.system.account(nuv::Bytes(decoded.accountId.begin(), decoded.accountId.end())))
            .data.free;
    }

    nuv::test::Devnode node;
    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
};

TEST_F(WalletHomeE2eTest, ShowsTheNodesBalanceAndTheTransferFromTheChain) {
    const auto account = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
    ASSERT_EQ(account.address, kDevAddress);
    wallet.accounts.clearPendingRevealForAccount(account.id);

    auto* home = ui.show(std::make_unique<nuv::ui::WalletHomeScreen>(wallet.context));
    ui.frames.frame();  // the first frame: connect, read the balance
    ASSERT_TRUE(waitFor([&] { return home->balanceText() == "Balance: 1000000 NUVT"; }))
        << home->balanceText().toStdString() << " / " << home->connectionText().toStdString();
    EXPECT_EQ(home->connectionText(), "Connected to Nuv node.");
    ASSERT_TRUE(waitFor([&] { return !home->historyLoading(); }));
    EXPECT_EQ(home->historyError(), "");
    EXPECT_TRUE(ui.messenger.messages.isEmpty()) << ui.messenger.messages.join("; ").toStdString();

    // A transfer, then one more block so that the scan (below the best block) sees it.
    auto& provider = wallet.context.connection();
    nuv::wallet::TxService tx(provider.provider(), provider.api());
    nuv::wallet::AccountSigner signer(wallet.accounts, wallet.store);
    auto signing = runTask(signer.signingKeyFor(account));
    ASSERT_TRUE(signing.key);
    const std::string hash = runTask(tx.sendTransfer(nuv::wallet::kNuvUnit(), std::move(*signing.key), kUser2));
    ASSERT_EQ(hash.substr(0, 2), "0x");
    nuv::test::Devnode::control(*provider.provider(), "dev_produceBlocks", {{"count", 1}});
    const std::uint32_t best = runTask(provider.api()->queries.system.number());

    home->refreshHistory();
    ASSERT_TRUE(waitFor([&] { return !home->historyLoading() && !home->historyRows().isEmpty(); }))
        << home->historyError().toStdString();
    const QVariantMap row = home->historyRows().front().toMap();
    EXPECT_EQ(row.value("label"), "Sent to 5Cd88V...sHVvfW");
    EXPECT_EQ(row.value("counterparty").toString().toStdString(), kUser2);
    EXPECT_EQ(row.value("amount"), "-1 NUVT");
    EXPECT_EQ(row.value("tone"), "danger");
    EXPECT_EQ(row.value("status"), QStringLiteral("Block %1").arg(best - 1)) << "the block that holds the transfer";

    home->refreshBalance();
    const Amount expected = freeBalance(kDevAddress);
    EXPECT_LT(expected, Amount(1000000) * nuv::wallet::kNuvUnit() - nuv::wallet::kNuvUnit()) << "amount and fee paid";
    const QString expectedText = "Balance: " + QString::fromStdString(nuv::wallet::formatNuv(expected)) + " NUVT";
    EXPECT_TRUE(waitFor([&] { return home->balanceText() == expectedText; })) << home->balanceText().toStdString();
}

// A node that stops answering (its process frozen) while the wallet starts:
// no balance is known, and the card says why until a connection is made.
TEST_F(WalletHomeE2eTest, AFrozenNodeLeavesTheBalanceUnknownWithItsReasonUntilItAnswers) {
    const auto account = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
    wallet.accounts.clearPendingRevealForAccount(account.id);
    node.pause();
    auto* home = ui.show(std::make_unique<nuv::ui::WalletHomeScreen>(wallet.context));
    ui.frames.frame();
    EXPECT_EQ(home->balanceText(), "Balance: reading from the node...");
    ASSERT_TRUE(waitFor([&] { return !home->balanceLoading(); }));
    EXPECT_EQ(home->balanceText(), "Balance: not known");
    EXPECT_EQ(home->balanceNote(),
              "Not connected to Nuv node (The node did not answer for 5 seconds while the wallet checked the node's "
              "health).");
    EXPECT_TRUE(home->connectionText().startsWith("Connection error: ")) << home->connectionText().toStdString();

    // Back, and another screen's action connects: the home reads what it could not.
    node.resume();
    EXPECT_TRUE(runTask(wallet.context.connection().ensureConnected()));
    EXPECT_TRUE(waitFor([&] { return home->balanceText() == "Balance: 1000000 NUVT"; }))
        << home->balanceText().toStdString();
    EXPECT_EQ(home->balanceNote(), "");
    EXPECT_EQ(home->connectionText(), "Connected to Nuv node.");
    ASSERT_TRUE(waitFor([&] { return !home->historyLoading(); }));
}

// The connection closing is said on home's line at once, with who closed it
// and why, whoever closed it: the wallet over a frame it cannot read, the
// node by stopping. Nothing reconnects until the user acts; the diagnostics
// log keeps the client's own reason.
TEST_F(WalletHomeE2eTest, TheConnectionLineSaysAtOnceWhoClosedTheConnection) {
    auto* home = showDevHome();
    ASSERT_TRUE(home);
    ASSERT_EQ(home->connectionText(), "Connected to Nuv node.");
    nuv::test::LogCapture log;
    const auto reader = node.connect();
    const struct {
        const char* shape;
        const char* line;
        const char* logged;
    } cases[] = {
        {"tooDeep",
         "Connection error: The wallet closed the connection because the node sent a frame the wallet cannot read "
         "(the JSON text nests deeper than 512 levels).",
         "Nuv connection closed: the node sent a frame the wallet cannot read: the JSON text nests deeper than 512 "
         "levels."},
        {"notUtf8",
         "Connection error: The wallet closed the connection because the node sent a text frame that is not valid "
         "UTF-8.",
         "Nuv connection closed: the wallet's WebSocket layer closed the connection (close code 1007: Invalid UTF-8 "
         "code encountered.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::int64_t mark = nuv::test::Devnode::requestMark(*reader);
        nuv::test::Devnode::control(*reader, "dev_sendHostileFrame", {{"shape", c.shape}, {"to", "others"}});
        EXPECT_TRUE(waitFor([&] { return home->connectionText() == QLatin1String(c.line); }, 10s))
            << home->connectionText().toStdString();
        EXPECT_EQ(home->connectionTone(), "danger");
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged)));
        nuv::test::spinFor(500ms);
        EXPECT_TRUE(nuv::test::Devnode::requestsSince(*reader, mark).empty()) << "nothing reconnected by itself";
        EXPECT_EQ(home->connectionText(), QLatin1String(c.line));
        // The user's refresh connects again.
        home->refreshBalance();
        EXPECT_TRUE(waitFor([&] { return home->connectionText() == "Connected to Nuv node." && !home->balanceLoading(); }));
        EXPECT_EQ(home->balanceText(), "Balance: 1000000 NUVT");
    }

    // A node that stops: its own connection ends, and home says the node closed it.
    auto other = std::make_unique<nuv::test::Devnode>();
    const QString ca = other->caFile();
    const std::string url = other->url().toString().toStdString();
    nuv::wallet::NuvWalletProvider provider(url, [ca](const QUrl& endpoint) {
        auto client = std::make_unique<nuv::rpc::JsonRpcClient>(endpoint, nuv::platform::SystemClock::instance(),
                                                               nuv::rpc::JsonRpcClientOptions{ca});
        client->open();
        return std::unique_ptr<nuv::rpc::RpcClient>(std::move(client));
    });
    ASSERT_TRUE(runTask(provider.ensureConnected()));
    other.reset();
    EXPECT_TRUE(waitFor([&] { return provider.state() == nuv::wallet::WalletConnectionState::error; }, 20s));
    EXPECT_EQ(provider.lastError().value_or(""), "The node closed the connection.");
    EXPECT_EQ(provider.provider(), nullptr);
}

// The node's words on home and in the diagnostics log: a close reason with
// markup, a direction override and a line break stays the characters it is,
// on one line; an error answer of a million characters reaches the balance
// note and the snack bar cut to 200 of them; and the log's "RPC: " lines keep
// the technical text of a time-out and of a closed connection.
TEST_F(WalletHomeE2eTest, TheNodesWordsReachHomeAsBoundedPlainTextAndTheLogKeepsTheTechnicalText) {
    auto* home = showDevHome();
    ASSERT_TRUE(home);
    ASSERT_EQ(home->connectionText(), "Connected to Nuv node.");
    const auto reader = node.connect();
    nuv::test::LogCapture log;

    // A balance read the node holds, then a close frame with a reason of its own.
    nuv::test::Devnode::control(*reader, "dev_setMethodBehaviour", {{"method", "state_getStorage"}, {"never", true}});
    const std::int64_t mark = nuv::test::Devnode::requestMark(*reader);
    home->refreshBalance();
    ASSERT_TRUE(waitFor([&] {
        for (const auto& request : nuv::test::Devnode::requestsSince(*reader, mark)) {
            if (request == "state_getStorage") return true;
        }
        return false;
    }));
    nuv::test::Devnode::control(*reader, "dev_closeConnections",
                                {{"code", 4000}, {"reason", "<b>bold</b>\r\n<i>\u202Eevil</i>"}, {"to", "others"}});
    const QString line = QStringLiteral(
        "Connection error: The node closed the connection, giving the reason \"<b>bold</b> <i>\\u202Eevil</i>\".");
    EXPECT_TRUE(waitFor([&] { return home->connectionText() == line; }, 10s)) << home->connectionText().toStdString();
    EXPECT_TRUE(waitFor([&] { return !home->balanceLoading(); }, 10s));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Nuv connection closed: the node closed the connection (close code 4000: <b>bold</b> <i>\\u202Eevil</i>)")))
        << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "RPC: RPC connection closed before state_getStorage was answered: the node closed the connection (close code "
        "4000: <b>bold</b> <i>\\u202Eevil</i>)")))
        << log.lines.join('\n').toStdString();
    nuv::test::Devnode::control(*reader, "dev_clearMethodBehaviours", nullptr);

    // A reason of terminal controls, separators and a NUL: written out on
    // the line and in the log, nothing after the NUL lost.
    home->refreshBalance();
    ASSERT_TRUE(waitFor([&] { return home->connectionText() == "Connected to Nuv node." && !home->balanceLoading(); }));
    static constexpr char kControls[] = "\x1b[31mred\x1b[0m \x0b\x0c\u0085\u2028 before\0after";
    nuv::test::Devnode::control(*reader, "dev_closeConnections",
                                {{"code", 4001}, {"reason", std::string(kControls, sizeof kControls - 1)}, {"to", "others"}});
    const QString written = QStringLiteral("\\u001B[31mred\\u001B[0m \\u000B\\u000C\\u0085\\u2028 before\\u0000after");
    EXPECT_TRUE(waitFor([&] {
        return home->connectionText() ==
               "Connection error: The node closed the connection, giving the reason \"" + written + "\".";
    }, 10s)) << home->connectionText().toStdString();
    EXPECT_TRUE(log.contains("Nuv connection closed: the node closed the connection (close code 4001: " + written + ")"))
        << log.lines.join('\n').toStdString();

    // An error answer of a million characters: cut where it enters.
    const std::string huge(1'000'000, 'x');
    nuv::test::Devnode::control(*reader, "dev_setMethodBehaviour",
                                {{"method", "state_getStorage"}, {"error", {{"code", -32000}, {"message", huge}}}});
    ui.messenger.messages.clear();
    home->refreshBalance();
    ASSERT_TRUE(waitFor([&] { return !home->balanceLoading() && !ui.messenger.messages.isEmpty(); }, 20s));
    const QString cut = QStringLiteral("Error fetching balance: RPC error -32000: ") + QString(200, 'x') +
                        QStringLiteral("\u2026 (cut after 200 characters)");
    EXPECT_EQ(home->balanceNote(), cut);
    EXPECT_EQ(ui.messenger.messages.last(), cut);
    nuv::test::Devnode::control(*reader, "dev_clearMethodBehaviours", nullptr);

    // A health check the node leaves unanswered: the log names the request.
    nuv::test::Devnode::control(*reader, "dev_setMethodBehaviour", {{"method", "system_health"}, {"never", true}});
    home->refreshBalance();
    EXPECT_TRUE(waitFor([&] { return log.contains("RPC: RPC request system_health timed out after 5000 ms."); }, 30s))
        << log.lines.join('\n').toStdString();
    nuv::test::Devnode::control(*reader, "dev_clearMethodBehaviours", nullptr);
    ASSERT_TRUE(waitFor([&] { return !home->balanceLoading(); }, 30s));
}

// The recipient typed with another network's prefix (0): the node holds one
// transfer, and the history shows one row for it.
TEST_F(WalletHomeE2eTest, ASendToAnAddressOfAnotherPrefixIsOneHistoryRow) {
    auto* home = showDevHome();
    ASSERT_TRUE(home);

    const auto decoded = nuv::crypto::ss58Decode(kUser2);
    const std::string otherPrefix = nuv::crypto::ss58Encode(decoded.accountId, 0);
    ASSERT_NE(otherPrefix, kUser2);
    sendFromHome(home, otherPrefix, "1");

    auto& provider = wallet.context.connection();
    nuv::test::Devnode::control(*provider.provider(), "dev_produceBlocks", {{"count", 1}});
    const std::uint32_t best = runTask(provider.api()->queries.system.number());
    home->refreshHistory();
    ASSERT_TRUE(waitFor([&] { return !home->historyLoading(); }));
    const QVariantList rows = home->historyRows();
    ASSERT_EQ(rows.size(), 1) << "the submitted entry and the one found on chain are one transfer";
    const QVariantMap row = rows.front().toMap();
    EXPECT_EQ(row.value("status"), QStringLiteral("Block %1").arg(best - 1));
    EXPECT_EQ(row.value("amount"), "-1 NUVT");
    EXPECT_EQ(row.value("counterparty").toString().toStdString(), kUser2);
}

// Home reads the balance as the send screen closes, before the transfer is in
// a block; the refresh whose row then shows the block reads it once more, so
// the balance beside the row is the node's.
TEST_F(WalletHomeE2eTest, TheBalanceBesideASendThatShowsItsBlockIsTheNodes) {
    auto* home = showDevHome();
    ASSERT_TRUE(home);
    auto& provider = wallet.context.connection();
    nuv::test::Devnode::control(*provider.provider(), "dev_holdPool", {{"hold", true}});

    sendFromHome(home, kUser2, "1");
    EXPECT_EQ(home->balanceText(), "Balance: 1000000 NUVT") << "read as the send screen closed: not in a block yet";
    EXPECT_EQ(home->historyRows().value(0).toMap().value("status"), "Submitted");

    // The block with the transfer, and one more so that the scan sees it.
    nuv::test::Devnode::control(*provider.provider(), "dev_holdPool", {{"hold", false}});
    nuv::test::Devnode::control(*provider.provider(), "dev_produceBlocks", {{"count", 1}});
    const QString expected = balanceTextOf(kDevAddress);
    ASSERT_NE(expected, "Balance: 1000000 NUVT");
    home->refreshHistory();
    ASSERT_TRUE(waitFor([&] { return !home->historyLoading() && !home->balanceLoading(); }));
    EXPECT_TRUE(home->historyRows().value(0).toMap().value("status").toString().startsWith("Block "));
    EXPECT_TRUE(waitFor([&] { return home->balanceText() == expected; }, 10s)) << home->balanceText().toStdString();
}

// The chain takes a send to oneself with its fee and no Transfer event. Under
// either prefix, one history refresh once it is in a block shows that block,
// no money gone, and the balance the node holds.
TEST_F(WalletHomeE2eTest, ASendToOneselfUnderAnyPrefixSettlesAfterOneHistoryRefresh) {
    auto* home = showDevHome();
    ASSERT_TRUE(home);
    auto& provider = wallet.context.connection();
    const auto accountId = nuv::crypto::ss58Decode(kDevAddress).accountId;
    int sends = 0;
    for (const std::uint16_t prefix : {0, 42}) {
        SCOPED_TRACE(prefix);
        const QString before = balanceTextOf(kDevAddress);
        wallet.clock.advance(60s);  // the second send is the newer row
        nuv::test::Devnode::control(*provider.provider(), "dev_holdPool", {{"hold", true}});
        sendFromHome(home, nuv::crypto::ss58Encode(accountId, prefix), "3");
        ++sends;
        EXPECT_EQ(home->balanceText(), before) << "read as the send screen closed: not in a block yet";

        // Its block, and one more so that the scan sees it.
        nuv::test::Devnode::control(*provider.provider(), "dev_holdPool", {{"hold", false}});
        nuv::test::Devnode::control(*provider.provider(), "dev_produceBlocks", {{"count", 1}});
        const std::uint32_t best = runTask(provider.api()->queries.system.number());
        const QString expected = balanceTextOf(kDevAddress);
        ASSERT_NE(expected, before) << "the fee is paid";
        home->refreshHistory();
        ASSERT_TRUE(waitFor([&] { return !home->historyLoading(); }));
        const QVariantList rows = home->historyRows();
        ASSERT_EQ(rows.size(), sends) << "one row per send";
        const QVariantMap row = rows.front().toMap();
        EXPECT_EQ(row.value("status").toString(), QStringLiteral("Block %1").arg(best - 1));
        EXPECT_EQ(row.value("label").toString(), "Sent to 5DfhGy...1EqRzV");
        EXPECT_EQ(row.value("amount").toString(), "3 NUVT");
        EXPECT_EQ(row.value("tone").toString(), "muted");
        EXPECT_TRUE(waitFor([&] { return home->balanceText() == expected && !home->balanceLoading(); }, 10s))
            << home->balanceText().toStdString() << " / the node: " << expected.toStdString();
    }
}

// A send to another account of the wallet, whose home is first shown more
// than 121 blocks later, beyond its own scan: the sender's refresh settled
// its receipt, and the receiver's row shows the block.
TEST_F(WalletHomeE2eTest, AReceiptShownBeyondItsOwnScanShowsItsBlock) {
    const auto receiver = runTask(wallet.accounts.addAccount(nuv::test::kUser2Phrase, "User 2"));
    const auto sender = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
    wallet.accounts.clearAllPendingRevealMnemonics();
    runTask(wallet.accounts.setActive(sender.id));
    auto* home = ui.show(std::make_unique<nuv::ui::WalletHomeScreen>(wallet.context));
    ui.frames.frame();
    ASSERT_TRUE(waitFor([&] { return !home->balanceLoading() && !home->historyLoading(); }));

    sendFromHome(home, kUser2, "2");
    auto& provider = wallet.context.connection();
    nuv::test::Devnode::control(*provider.provider(), "dev_produceBlocks", {{"count", 1}});
    const std::uint32_t block = runTask(provider.api()->queries.system.number()) - 1;
    home->refreshHistory();
    ASSERT_TRUE(waitFor([&] { return !home->historyLoading(); }));
    ASSERT_EQ(home->historyRows().value(0).toMap().value("status").toString(), QStringLiteral("Block %1").arg(block));

    nuv::test::Devnode::control(*provider.provider(), "dev_produceBlocks", {{"count", 130}});
    runTask(wallet.accounts.setActive(receiver.id));
    ui.frames.frame();  // the account change: the receiver's balance and history
    ASSERT_TRUE(waitFor([&] { return home->activeGuards() == 0; }));
    home->refreshHistory();
    ASSERT_TRUE(waitFor([&] { return !home->historyLoading(); }));
    const QVariantList rows = home->historyRows();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows.front().toMap();
    EXPECT_EQ(row.value("label").toString(), "Received from 5DfhGy...1EqRzV");
    EXPECT_EQ(row.value("amount").toString(), "+2 NUVT");
    EXPECT_EQ(row.value("status").toString(), QStringLiteral("Block %1").arg(block));
    EXPECT_EQ(home->balanceText(), balanceTextOf(kUser2));
}

}  // namespace

}  // namespace wallet_home_e2e_test
