// Gallery state "workspace-connection": the workspace as its connection
// closes, against the local test node, in a real window with the wallet's own
// PIN prompt (PIN 123456) and keys pressed as a user does.
//   1. The Overview's Connection row reads "Connected"; the node sends a frame
//      the wallet cannot read, the wallet closes the connection, and the row
//      says so at once in home's words; nothing connects again by itself.
//      A click on Refresh connects again (after each step too).
//   2. Stake YES pressed with Enter, 1 NUVT entered; the connection closes
//      while the first PIN is typed: the prompt goes, and the rest of the PIN,
//      its Enter and an Escape typed on start nothing behind it: no amount
//      dialog, the workspace still shown, the stop's message the last word.
//   3. The same at the second PIN, the first typed in full and the review
//      confirmed: the stake stops before signing, the node received nothing.
//      Then a click on Stake YES opens its amount dialog as usual, and Escape
//      closes it.
// Shots as the workspace walks (out/screenshots/workspace-connection).
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build/tests/qml/nuv-ui-gallery --state workspace-connection

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include "ui/auth_flow.h"
#include "ui/dialogs/pin_prompt_dialog.h"
#include "ui/predictions/action_dialogs.h"
#include "workspace/action_path.h"

#include <QCoroTimer>
#include <QTest>

#include <chrono>
#include <memory>

namespace gallery_workspace_connection {

namespace {

using namespace std::chrono_literals;
using nuv::gallery::Walk;
using nuv::ui::LiveCallConfirmationDialog;
using nuv::ui::StakeAmountDialog;
using nuv::ui::detail::PinPromptDialog;

const QString kPin = QStringLiteral("123456");
const char* const kStake = "stakeYes2";

QString sentence(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

struct ConnectionWalk : Walk {
    using Walk::Walk;

    // The wallet's own authentication: its PIN prompt in the window.
    std::unique_ptr<nuv::ui::WalletAuthFlow> pins;
    // The node read apart from the wallet's own connection.
    std::unique_ptr<nuv::rpc::JsonRpcClient> reader;

    QString connectionRow() const {
        nuv::ui::Phase6bWorkspaceScreen* w = workspace();
        if (!w) return QStringLiteral("(no workspace)");
        for (const QVariant& row : w->overview().value(QStringLiteral("runtimeRows")).toList()) {
            const QVariantMap r = row.toMap();
            if (r.value(QStringLiteral("label")).toString() == QLatin1String("Connection")) {
                return r.value(QStringLiteral("value")).toString();
            }
        }
        return QStringLiteral("(no Connection row)");
    }
    std::size_t submissions() { return nuv::test::Devnode::control(*reader, "dev_submitted").size(); }
    void type(const QString& keys) {
        for (const QChar c : keys) QTest::keyClick(window(), c.toLatin1());
    }
    // A press of the mouse there, as a user clicks.
    bool clickWithTheMouse(const char* name) {
        auto* item = qobject_cast<QQuickItem*>(find(name));
        check(item != nullptr, QLatin1String(name) + QStringLiteral(" shown"));
        if (!item) return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }
    // The header's Refresh clicked: the workspace loads and is connected again.
    QCoro::Task<> refreshed() {
        clickWithTheMouse("refreshChainStateButton");
        auto back = loaded();
        const bool ok = co_await std::move(back);
        check(ok && connectionRow() == QLatin1String("Connected"),
              QStringLiteral("Refresh connects again: ") + connectionRow());
    }
    // Stake YES shown (its card opened) with the keyboard focus on it, as
    // after a Tab to it; Enter presses it.
    QCoro::Task<bool> stakeWithEnter();

    QCoro::Task<> run();
    QCoro::Task<> overviewAsTheConnectionCloses();
    // The stake stops as the connection closes while that PIN prompt (the
    // first or the second) is typed into; keys typed on start nothing.
    QCoro::Task<> keysForAPromptTakenAway(bool second);
};

QCoro::Task<bool> ConnectionWalk::stakeWithEnter() {
    showTab(3);
    if (!find(kStake)) {
        click("market2");
        auto shown = until([this] { return find(kStake) != nullptr; });
        co_await std::move(shown);
    }
    auto* button = qobject_cast<QQuickItem*>(find(kStake));
    check(button && button->isEnabled(), QStringLiteral("Stake YES shown and enabled"));
    if (!button || !button->isEnabled()) co_return false;
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    auto open = until([this] { return takesKeys(openDialog<StakeAmountDialog>()); });
    const bool opened = co_await std::move(open);
    check(opened, QStringLiteral("Enter opened the amount dialog"));
    co_return opened;
}

QCoro::Task<> ConnectionWalk::overviewAsTheConnectionCloses() {
    say(QStringLiteral("step overview connection closed"));
    showTab(0);
    check(connectionRow() == QLatin1String("Connected"), QStringLiteral("the Overview says: ") + connectionRow());
    auto connectedShot = shot(QStringLiteral("overview-1-connected"));
    co_await std::move(connectedShot);
    const std::int64_t mark = nuv::test::Devnode::requestMark(*reader);
    auto closing = closeByAnUnreadableFrame();
    check(co_await std::move(closing), QStringLiteral("the wallet closed the connection"));
    const QString expected =
        QStringLiteral("Connection error: The wallet closed the connection because the node sent a frame the wallet "
                       "cannot read (the JSON text nests deeper than 512 levels).");
    auto said = until([this, expected] { return connectionRow() == expected; }, 10s);
    const bool saidAtOnce = co_await std::move(said);
    check(saidAtOnce, QStringLiteral("the Overview says at once, in home's words: ") + connectionRow());
    co_await QCoro::sleepFor(1s);
    check(connectionRow() == expected && nuv::test::Devnode::requestsSince(*reader, mark).empty(),
          QStringLiteral("nothing connected again by itself"));
    auto closedShot = shot(QStringLiteral("overview-2-connection-closed"));
    co_await std::move(closedShot);
    auto again = refreshed();
    co_await std::move(again);
}

QCoro::Task<> ConnectionWalk::keysForAPromptTakenAway(bool second) {
    const QString tag = second ? QStringLiteral("second-pin") : QStringLiteral("first-pin");
    say(QStringLiteral("step keys for the ") + tag + QStringLiteral(" taken away"));
    auto quiet = until([this] { return !shell.messenger().isVisible(); });
    co_await std::move(quiet);
    const std::size_t submittedBefore = submissions();
    auto pressing = stakeWithEnter();
    if (!co_await std::move(pressing)) co_return;
    if (auto* amount = openDialog<StakeAmountDialog>()) {
        amount->setText(QStringLiteral("1"));
        amount->review();
    }
    auto firstPin = until([this] { return takesKeys(openDialog<PinPromptDialog>()); });
    check(co_await std::move(firstPin), QStringLiteral("the first PIN prompt takes the keys"));
    if (second) {
        type(kPin);
        QTest::keyClick(window(), Qt::Key_Return);
        auto review = until([this] { return takesKeys(openDialog<LiveCallConfirmationDialog>()); });
        check(co_await std::move(review), QStringLiteral("the review is open"));
        if (auto* dialog = openDialog<LiveCallConfirmationDialog>()) {
            dialog->setReviewed(true);
            dialog->confirm();
        }
        auto secondPin = until([this] { return takesKeys(openDialog<PinPromptDialog>()); });
        check(co_await std::move(secondPin), QStringLiteral("the second PIN prompt takes the keys"));
    }

    const int serial = shell.messenger().serial();
    type(kPin.left(2));
    auto closing = closeByAnUnreadableFrame();
    check(co_await std::move(closing), QStringLiteral("the wallet closed the connection"));
    // The user goes on typing as the prompt goes, and after.
    type(kPin.mid(2, 2));
    auto gone = until([this] { return !openDialog<PinPromptDialog>(); }, 30s);
    check(co_await std::move(gone), QStringLiteral("the prompt went"));
    co_await QCoro::sleepFor(300ms);
    const QQuickItem* focused = window()->activeFocusItem();
    say(QStringLiteral("  the focus now on: ") + (focused ? focused->objectName() : QStringLiteral("(none)")));
    type(kPin.mid(4));
    QTest::keyClick(window(), Qt::Key_Return);
    // Would Enter have pressed Stake YES, its amount dialog would show within
    // this (and an Escape next would close it again).
    auto amount = until([this] { return openDialog<StakeAmountDialog>() != nullptr; }, 2s);
    const bool amountOpened = co_await std::move(amount);
    check(!amountOpened, QStringLiteral("Enter opened no amount dialog"));
    QTest::keyClick(window(), Qt::Key_Escape);
    co_await QCoro::sleepFor(300ms);
    // While the stop's message still shows.
    auto takenShot = shot(tag + QStringLiteral("-1-keys-after-the-prompt-went"));
    co_await std::move(takenShot);

    const QString stop = sentence(second ? nuv::workspace::Phase6bActionPath::kConnectionLostBeforeSigning
                                         : nuv::workspace::Phase6bActionPath::kNoConnection);
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    check(w != nullptr, QStringLiteral("Escape did not go back: the workspace still shown"));
    check(w && w->dialogs() && w->dialogs()->openDialogs().empty(), QStringLiteral("no dialog open"));
    check(shell.messenger().serial() != serial && snackBar() == stop, QStringLiteral("said: ") + snackBar());
    check(w && !w->state().actionInProgress(), QStringLiteral("not busy"));
    check(submissions() == submittedBefore, QStringLiteral("the node received nothing"));
    auto again = refreshed();
    co_await std::move(again);
    if (!second) co_return;

    // The user's next click works as usual, and so does Escape in what it opened.
    auto quietAgain = until([this] { return !shell.messenger().isVisible(); });
    co_await std::move(quietAgain);
    showTab(3);
    if (!clickWithTheMouse(kStake)) co_return;
    auto open = until([this] { return takesKeys(openDialog<StakeAmountDialog>()); });
    check(co_await std::move(open), QStringLiteral("a click on Stake YES opens its amount dialog"));
    QTest::keyClick(window(), Qt::Key_Escape);
    auto closed = until([this] { return !openDialog<StakeAmountDialog>(); });
    check(co_await std::move(closed), QStringLiteral("Escape closes it"));
    auto done = settled();
    co_await std::move(done);
    check(workspace() && !workspace()->state().actionInProgress(), QStringLiteral("the workspace not busy"));
}

QCoro::Task<> ConnectionWalk::run() {
    pins = std::make_unique<nuv::ui::WalletAuthFlow>(wallet.context);
    wallet.context.auth = pins.get();
    auto settingUp = wallet.keyStore.setupPin(kPin.toStdString());
    co_await std::move(settingUp);
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    reader = node->connect();
    auto opening = openFromTile();
    co_await std::move(opening);
    auto loading = loaded();
    check(co_await std::move(loading), QStringLiteral("the workspace loaded"));

    auto overview = overviewAsTheConnectionCloses();
    co_await std::move(overview);
    auto first = keysForAPromptTakenAway(false);
    co_await std::move(first);
    auto second = keysForAPromptTakenAway(true);
    co_await std::move(second);
}

const nuv::gallery::Registration workspaceConnection("workspace-connection", [](nuv::ui::Shell& shell) {
    nuv::gallery::runWalk(nuv::gallery::marketWalk<ConnectionWalk>(shell), QStringLiteral("workspace connection walk"));
});

}  // namespace

}  // namespace gallery_workspace_connection
