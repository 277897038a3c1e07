// Gallery states of the accounts, add-account, QR and home screens:
//   add-account-import  the add-account screen, import switch on, a phrase pasted
//   accounts-pending    the accounts screen: two accounts, the new one's phrase awaiting backup
//   account-qr          the address QR dialog over the accounts screen
//   home-devnode        the home screen over the local test node (started here and
//                       stopped at exit): the balance is the node's
//   home-focus          the same, the keyboard focus (by Tab) on the actions menu button
//   home-menu           the same, the actions menu opened from there with Enter
//   home-balance-unknown  the home screen over a test node that stopped answering
//                       (frozen): the balance not known and why (NUV_SCREENSHOT_DELAY=10500)
//   home-history-one-row  after a send to user-2 written with another network's
//                       prefix (0) and one more block: one history row for it
//   home-send-in-block  a send of 1 NUVT from the send screen opened on home
//                       while the node holds its pool; then its block, and the
//                       history refresh that shows it: the balance beside the
//                       row is the node's (both printed) (NUV_SCREENSHOT_DELAY=8000)
//   home-self-send      a send of 3 NUVT from the send screen to the account's own
//                       address written with prefix 0, while the node holds its
//                       pool; then its block, and one "Refresh history": the row
//                       shows its block and no money gone, the balance is the
//                       node's (both printed) (NUV_SCREENSHOT_DELAY=8000)
//   home-markup         a scripted node whose words are markup: its error answer
//                       to the balance read in the balance note and the snack
//                       bar, then its close reason on the connection line, each
//                       shown as the characters it is

#include "gallery_states.h"

#include "platform/crypto/ss58.h"
#include "support/devnode_fixture.h"
#include "support/fake_rpc_client.h"
#include "support/wallet_context.h"
#include "ui/dialogs/account_qr_dialog.h"
#include "ui/screens/accounts_flow.h"
#include "ui/screens/send_flow.h"
#include "ui/screens/wallet_home_screen.h"
#include "ui/shell.h"
#include "wallet/account_signer.h"
#include "wallet/transfer_history.h"
#include "wallet/tx_service.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace gallery_accounts_home {

namespace {

using nuv::ui::Shell;

const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kUser2Phrase = "great issue force blade army liquid life alert cloud burger radar main";
const std::string kUser2Address = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";

// Lives until the application object goes (after the shell and its screens).
struct GalleryWallet : QObject {
    explicit GalleryWallet(QObject* parent) : QObject(parent) {
        auto& screens = wallet.context.screens;
        nuv::ui::AppContext& context = wallet.context;
        screens.addAccount = [&context](nuv::ui::ScreenBuilder onAdded) {
            return std::make_unique<nuv::ui::AddAccountScreen>(context, std::move(onAdded));
        };
        screens.accounts = [&context](nuv::ui::ScreenBuilder onAddAccount) {
            return std::make_unique<nuv::ui::AccountsScreen>(context, std::move(onAddAccount));
        };
    }
    std::unique_ptr<nuv::test::Devnode> node;
    nuv::test::WalletContext wallet;
    QPointer<nuv::ui::SendScreen> send;  // the last one opened
};

GalleryWallet& gallery() {
    static GalleryWallet* wallet = new GalleryWallet(QCoreApplication::instance());
    return *wallet;
}

// The in-memory store answers at once, so these complete before returning.
void addAccounts(bool keepPending) {
    auto& accounts = gallery().wallet.accounts;
    const auto first = accounts.addAccount(kUser2Phrase, "Savings");
    (void)first;
    accounts.clearAllPendingRevealMnemonics();
    gallery().wallet.clock.advance(std::chrono::milliseconds(5));
    accounts.addAccount(kDevPhrase, "Main");
    if (!keepPending) accounts.clearAllPendingRevealMnemonics();
}

nuv::ui::AccountsScreen* pushAccounts(Shell& shell) {
    shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    auto screen = std::make_unique<nuv::ui::AccountsScreen>(gallery().wallet.context, nullptr);
    nuv::ui::AccountsScreen* raw = screen.get();
    shell.navigator().push(std::move(screen));
    return raw;
}

const nuv::gallery::Registration addAccountImport("add-account-import", [](Shell& shell) {
    shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    auto screen = std::make_unique<nuv::ui::AddAccountScreen>(gallery().wallet.context, nullptr);
    screen->setName(QStringLiteral("Imported"));
    screen->setImportExisting(true);
    screen->setMnemonic(QString::fromStdString(kUser2Phrase));
    shell.navigator().push(std::move(screen));
});

const nuv::gallery::Registration accountsPending("accounts-pending", [](Shell& shell) {
    addAccounts(/*keepPending=*/true);
    pushAccounts(shell);
});

const nuv::gallery::Registration accountQr("account-qr", [](Shell& shell) {
    addAccounts(/*keepPending=*/false);
    nuv::ui::AccountsScreen* screen = pushAccounts(shell);
    const auto active = gallery().wallet.accounts.activeAccount();
    screen->showAddressQr(QString::fromStdString(active->id));
});

void useDevnode() {
    GalleryWallet& g = gallery();
    g.node = std::make_unique<nuv::test::Devnode>();
    const QString ca = g.node->caFile();
    const std::string url = g.node->url().toString().toStdString();
    g.wallet.connectionFactory = [ca, url] {
        return std::make_unique<nuv::wallet::NuvWalletProvider>(url, [ca](const QUrl& endpoint) {
            auto client = std::make_unique<nuv::rpc::JsonRpcClient>(endpoint, nuv::platform::SystemClock::instance(),
                                                                   nuv::rpc::JsonRpcClientOptions{ca});
            client->open();
            return std::unique_ptr<nuv::rpc::RpcClient>(std::move(client));
        });
    };
    g.wallet.auth.deviceStatus.isDeviceSupported = true;
    addAccounts(/*keepPending=*/false);
}

void showHomeOverDevnode(Shell& shell) {
    GalleryWallet& g = gallery();
    useDevnode();
    const std::string me = g.wallet.accounts.activeAccount()->address;

    // Stored activity of each kind, as earlier sends, stakes and market actions left it.
    auto& history = g.wallet.history;
    const nuv::wallet::Amount unit = nuv::wallet::kNuvUnit();
    history.recordSubmittedSend(unit * 25 / 10, me, kUser2Address, "0x01");
    g.wallet.clock.advance(std::chrono::seconds(-60));
    history.recordSubmittedStaking(me, unit * 500, nuv::wallet::TransferHistoryKind::stakingBonded, "0x02");
    std::vector<nuv::wallet::TransferHistoryEntry> market;
    const auto entry = [&](nuv::wallet::TransferHistoryKind kind, std::string reference, int whole, int block) {
        nuv::wallet::TransferHistoryEntry e;
        e.id = "chain:" + std::to_string(block) + ":1:0:" + nuv::wallet::toName(kind) + ":" + me;
        e.accountAddress = me;
        e.counterpartyAddress = std::move(reference);
        e.amount = unit * whole;
        e.timestamp = g.wallet.clock.now() - std::chrono::seconds(120 + block);
        e.blockNumber = block;
        e.isOnChain = true;
        e.kind = kind;
        market.push_back(e);
    };
    entry(nuv::wallet::TransferHistoryKind::aiPredictionStake, "prediction:12:yes", 10, 4);
    entry(nuv::wallet::TransferHistoryKind::aiPredictionClaim, "prediction:2:yes", 48, 3);
    history.mergeOnChainEntries(market);
    g.wallet.clock.advance(std::chrono::seconds(60));

    shell.navigator().resetTo(std::make_unique<nuv::ui::WalletHomeScreen>(g.wallet.context));
}

const nuv::gallery::Registration homeDevnode("home-devnode", [](Shell& shell) { showHomeOverDevnode(shell); });

const nuv::gallery::Registration homeBalanceUnknown("home-balance-unknown", [](Shell& shell) {
    useDevnode();
    gallery().node->pause();
    shell.navigator().resetTo(std::make_unique<nuv::ui::WalletHomeScreen>(gallery().wallet.context));
});

// What the send screen does, then the home screen over the chain.
QCoro::Task<> sendToOtherPrefixThenHome(QPointer<Shell> shell) {
    GalleryWallet& g = gallery();
    auto& connection = g.wallet.context.connection();
    try {
        co_await connection.ensureConnected();
        const auto account = *g.wallet.accounts.activeAccount();
        nuv::wallet::AccountSigner signer(g.wallet.accounts, g.wallet.store);
        nuv::wallet::AccountSigner::Outcome key = co_await signer.signingKeyFor(account);
        if (!key.key) throw std::runtime_error("the account has no signing key");
        const std::string recipient = nuv::crypto::ss58Encode(nuv::crypto::ss58Decode(kUser2Address).accountId, 0);
        nuv::wallet::TxService tx(connection.provider(), connection.api());
        const nuv::wallet::Amount amount = nuv::wallet::kNuvUnit();
        const std::string hash = co_await tx.sendTransfer(amount, std::move(*key.key), recipient);
        co_await g.wallet.history.recordSubmittedSend(amount, account.address, recipient, hash);
        nuv::test::Devnode::control(*connection.provider(), "dev_produceBlocks", {{"count", 1}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "home-history-one-row: %s\n", e.what());
    }
    if (shell) shell->navigator().resetTo(std::make_unique<nuv::ui::WalletHomeScreen>(g.wallet.context));
}

const nuv::gallery::Registration homeHistoryOneRow("home-history-one-row", [](Shell& shell) {
    useDevnode();
    shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    sendToOtherPrefixThenHome(QPointer<Shell>(&shell));
});

// Until the home screen shows a balance and its flows have ended (a minute at
// most).
QCoro::Task<bool> homeSettled(QPointer<nuv::ui::WalletHomeScreen> home) {
    for (int i = 0; i < 600; ++i) {
        if (!home) co_return false;
        if (home->balance().known() && home->activeGuards() == 0) co_return true;
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
    co_return false;
}

// The free balance the node holds for the address, as home writes it.
QCoro::Task<QString> nodeBalanceText(nuv::wallet::NuvWalletProvider& connection, std::string address) {
    const auto id = nuv::crypto::ss58Decode(address).accountId;
    const auto info = co_await connection.api()->queries.system.account(nuv::Bytes(id.begin(), id.end()));
    co_return QStringLiteral("Balance: ") + QString::fromStdString(nuv::wallet::formatNuv(info.data.free)) +
        QStringLiteral(" NUVT");
}

// A send from the send screen opened on home, while the node holds its pool;
// then its block and one "Refresh history". The balance as the send screen
// closed and after the refresh (beside the node's), and the newest row, are
// printed under the state's name. `recipient` is given the sender's address.
QCoro::Task<> sendThenItsBlock(QPointer<Shell> shell, const char* state,
                               std::function<std::string(const std::string&)> recipient, QString amount) {
    GalleryWallet& g = gallery();
    nuv::ui::AppContext& context = g.wallet.context;
    context.screens.send = [&context, &g] {
        auto screen = std::make_unique<nuv::ui::SendScreen>(context);
        g.send = screen.get();
        return std::unique_ptr<nuv::ui::ScreenState>(std::move(screen));
    };
    auto& connection = context.connection();
    co_await connection.ensureConnected();
    if (!shell || !connection.provider()) co_return;
    auto screen = std::make_unique<nuv::ui::WalletHomeScreen>(context);
    const QPointer<nuv::ui::WalletHomeScreen> home(screen.get());
    shell->navigator().resetTo(std::move(screen));
    co_await homeSettled(home);
    if (!home) co_return;
    const std::string me = g.wallet.accounts.activeAccount()->address;
    nuv::test::Devnode::control(*connection.provider(), "dev_holdPool", {{"hold", true}});
    home->openSend();
    const QPointer<nuv::ui::SendScreen> send = g.send;
    if (!send) co_return;
    send->setRecipientText(QString::fromStdString(recipient(me)));
    send->setAmount(amount);
    co_await send->runSend();
    co_await homeSettled(home);  // the balance read as the send screen closed
    if (!home) co_return;
    std::fprintf(stderr, "%s: as the send screen closed: %s\n", state, qPrintable(home->balanceText()));
    auto& provider = *context.connection().provider();
    nuv::test::Devnode::control(provider, "dev_holdPool", {{"hold", false}});
    nuv::test::Devnode::control(provider, "dev_produceBlocks", {{"count", 1}});
    home->refreshHistory();
    co_await homeSettled(home);
    if (!home) co_return;
    const QString node = co_await nodeBalanceText(context.connection(), me);
    if (!home) co_return;
    const QVariantMap row = home->historyRows().value(0).toMap();
    std::fprintf(stderr, "%s: after Refresh history: %s (the node: %s); row %s / %s / %s\n", state,
                 qPrintable(home->balanceText()), qPrintable(node), qPrintable(row.value("label").toString()),
                 qPrintable(row.value("amount").toString()), qPrintable(row.value("status").toString()));
}

const nuv::gallery::Registration homeSendInBlock("home-send-in-block", [](Shell& shell) {
    useDevnode();
    sendThenItsBlock(QPointer<Shell>(&shell), "home-send-in-block",
                     [](const std::string&) { return std::string(kUser2Address); }, QStringLiteral("1"));
});

// To the account's own address, written with prefix 0.
const nuv::gallery::Registration homeSelfSend("home-self-send", [](Shell& shell) {
    useDevnode();
    sendThenItsBlock(
        QPointer<Shell>(&shell), "home-self-send",
        [](const std::string& me) { return nuv::crypto::ss58Encode(nuv::crypto::ss58Decode(me).accountId, 0); },
        QStringLiteral("3"));
});

// What a node could send in its words: each would show bold, italic, a link,
// three lines or a green "Connected" if read as markup.
const QString kErrorMarkup = QStringLiteral("<a href=\"https://example.org\">click here</a> one<br>two<br>three");
const QString kCloseMarkup =
    QStringLiteral("<b>bold</b> and <i>italic</i>, <font color=green>Connected to Nuv node.</font>");

const nuv::gallery::Registration homeMarkup("home-markup", [](Shell& shell) {
    GalleryWallet& g = gallery();
    addAccounts(/*keepPending=*/false);
    auto node = std::make_shared<QPointer<nuv::test::FakeRpcClient>>();
    g.wallet.connectionFactory = [node] {
        return std::make_unique<nuv::wallet::NuvWalletProvider>("wss://127.0.0.1:9944/", [node](const QUrl&) {
            auto rpc = std::make_unique<nuv::test::FakeRpcClient>();
            rpc->scriptAlways("system_health", [](const nuv::rpc::Json&) {
                return nuv::test::FakeReply::result(nuv::rpc::Json::object());
            });
            rpc->scriptAlways("state_getStorage", [](const nuv::rpc::Json&) {
                return nuv::test::FakeReply::error(-32000, kErrorMarkup.toStdString());
            });
            *node = rpc.get();
            return std::unique_ptr<nuv::rpc::RpcClient>(std::move(rpc));
        });
    };
    auto screen = std::make_unique<nuv::ui::WalletHomeScreen>(g.wallet.context);
    const QPointer<nuv::ui::WalletHomeScreen> home(screen.get());
    shell.navigator().resetTo(std::move(screen));
    // Once the balance read has failed, the node closes the connection.
    auto closeOnceRead = std::make_shared<QMetaObject::Connection>();
    *closeOnceRead = QObject::connect(home, &nuv::ui::WalletHomeScreen::changed, home, [home, node, closeOnceRead] {
        if (!home || !*node || !home->balanceNote().contains(kErrorMarkup)) return;
        QObject::disconnect(*closeOnceRead);
        QTimer::singleShot(200, *node, [node] {
            if (*node) (*node)->setState(nuv::rpc::RpcClient::ConnectionState::disconnected,
                                         {"close frame 4000", kCloseMarkup.toStdString()});
        });
    });
});

void pressKey(QQuickWindow& window, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QCoreApplication::sendEvent(&window, &release);
}

// Real presses of Tab until the actions menu button has the focus (in the
// running wallet: two of them, the refresh button first); with `open`,
// Enter on it then opens the menu.
void focusActionsMenu(Shell& shell, bool open) {
    showHomeOverDevnode(shell);
    QTimer::singleShot(1000, &shell, [&shell, open] {
        QQuickWindow* window = shell.window();
        if (!window) return;
        for (int i = 0; i < 40; ++i) {
            const QQuickItem* focused = window->activeFocusItem();
            if (focused && focused->objectName() == QLatin1String("actionsMenuButton")) break;
            pressKey(*window, Qt::Key_Tab);
        }
        if (open) pressKey(*window, Qt::Key_Return);
    });
}

const nuv::gallery::Registration homeFocus("home-focus", [](Shell& shell) { focusActionsMenu(shell, false); });
const nuv::gallery::Registration homeMenu("home-menu", [](Shell& shell) { focusActionsMenu(shell, true); });

}  // namespace

}  // namespace gallery_accounts_home
