// The shell over real QML: Main.qml's StackView follows the navigator, the app
// bar's back button pops, pages go before their screen objects, and dialogs
// open as popups that answer through their state. Offscreen; any QML warning
// fails the test.

#include "nuv/nuv.h"
#include "predictions/call_factory.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_rpc_client.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "platform/prompt_dismissal.h"
#include "ui/dialogs.h"
#include "ui/dialogs/pin_prompt_dialog.h"
#include "ui/predictions/action_dialogs.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/qml_module.h"
#include "ui/screens/wallet_home_screen.h"
#include "ui/shell.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <vector>
#include <functional>

namespace quick_shell_test {

using namespace std::chrono_literals;
using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::ui::ScreenState;

namespace {

// Loads the real window into a Shell, drives it through navigator calls and synthetic key and
// mouse events, and reads the outcome from QML properties, the navigator and the list of open
// dialogs. Pushes and dialogs return tasks that finish when the page or popup is answered or
// removed, and runTask collects them. Stack depth changes at once, but transitions, popups and
// deletions need the event loop, so tests spin until a condition holds. This list is global
// because Qt's message handler is a plain function with no object of its own; the fixture clears
// it before each test and checks it after.
QStringList qmlWarnings;

// Replaces the handler that was installed, so warnings and worse are kept for TearDown, while
// debug and info messages are dropped.
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) qmlWarnings.append(message);
}

// Searches the QObject tree below root, not root itself, and returns the first match. An object
// without the property yields an invalid QVariant, which does not equal the values looked for
// here.
QObject* findByProperty(QObject* root, const char* name, const QVariant& value) {
    for (QObject* child : root->findChildren<QObject*>()) {
        if (child->property(name) == value) return child;
    }
    return nullptr;
}

// Spins until the condition holds or the time is up.
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3s) {
    // A timeout only returns false. Callers wrap the call in an assertion where it matters, or
    // ignore the result where the wait is a courtesy.
    return nuv::test::waitUntil(condition, limit);
}

class QuickShell : public ::testing::Test {
protected:
    void SetUp() override {
        qmlWarnings.clear();
        // Installed before the engine is set up, so warnings from loading the window count as
        // well.
        previous_ = qInstallMessageHandler(recordWarnings);
        nuv::ui::initQmlEngine(engine_);
        window_ = shell_.load(engine_);
        window_->show();
        stack_ = window_->findChild<QQuickItem*>("navigationStack");
        ASSERT_NE(stack_, nullptr);
        // The page at the bottom of the stack: tests start at depth 1 and count from there.
        shell_.navigator().resetTo(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    }

    void TearDown() override {
        // The handler goes back before the members are destroyed, since the fixture's destructor
        // runs after TearDown. What is logged during that destruction therefore does not reach the
        // list.
        qInstallMessageHandler(previous_);
        EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
    }

    // StackView's C++ class is private to Qt, so its depth and current item are read as properties
    // by name.
    int depth() const { return stack_->property("depth").toInt(); }
    QObject* currentPage() const { return stack_->property("currentItem").value<QObject*>(); }

    // Members are destroyed in reverse order: the shell, the engine, the clock, and this one last.
    nuv::test::DrainPostedEvents drain_;
    QtMessageHandler previous_ = nullptr;
    nuv::test::FakeClock clock_;
    QQmlEngine engine_;  // outlives the shell
    nuv::ui::Shell shell_{clock_};
    QQuickWindow* window_ = nullptr;
    QQuickItem* stack_ = nullptr;
};

}  // namespace

TEST_F(QuickShell, StackFollowsTheNavigatorAndBackPops) {
    ASSERT_EQ(depth(), 1);
    EXPECT_FALSE(currentPage()->property("showBack").toBool());

    // The navigator takes ownership in the push below. The raw pointer serves for comparison, and
    // the QPointer tells when the object is deleted.
    auto* second = new ScreenState("qml/StartupPage.qml");
    QPointer<ScreenState> screen(second);
    // The returned task finishes when this page is popped, so it is kept and run only after the
    // back button was pressed.
    auto result = shell_.navigator().push(std::unique_ptr<ScreenState>(second));
    ASSERT_EQ(depth(), 2);
    QPointer<QObject> page(currentPage());
    EXPECT_EQ(page->property("screen").value<QObject*>(), second);
    EXPECT_TRUE(page->property("showBack").toBool());

    QObject* back = findByProperty(page, "iconName", QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    // Emits the button's signal directly, so neither layout nor mouse position matters here.
    QMetaObject::invokeMethod(back, "clicked");
    // Back pops without a value, which reaches the pusher as an invalid QVariant.
    EXPECT_FALSE(runTask(std::move(result)).isValid());
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(shell_.navigator().depth(), 1);

    // The page leaves after its transition; its screen object stays until then.
    EXPECT_TRUE(spinUntil([&] {
        // Checked on each poll while the page is alive, so a screen deleted too early is caught
        // even if the page follows soon after.
        if (page) {
            EXPECT_TRUE(screen) << "screen deleted under its page";
        }
        return !page;
    }));
    EXPECT_TRUE(spinUntil([&] { return !screen; }));
}

TEST_F(QuickShell, EscOnAPushedPageGoesBackOnce) {
    // A page with an Esc shortcut of its own beside the scaffold's made the
    // key ambiguous: neither fired.
    window_->requestActivate();
    // Shortcuts fire only in the active window, so a key sent before activation would be lost.
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    nuv::test::FakeClipboard clipboard;
    const nlohmann::ordered_json args = {{"token_id", "7"}};
    auto record = nuv::predictions::TransactionLifecycleRecord::preparing(
        nuv::predictions::TransactionIntent("AiPredictions", "claim", args,
                                            "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"),
        nuv::predictions::WallTime(std::chrono::seconds(1'704'067'200)), false);
    // Round 0 pushes a plain page as the control, round 1 the receipt screen; one Escape must pop
    // exactly one page in both.
    for (int pages = 0; pages < 2; ++pages) {
        std::unique_ptr<ScreenState> pushed =
            pages == 0 ? std::make_unique<ScreenState>("qml/StartupPage.qml")
                       : std::unique_ptr<ScreenState>(
                             std::make_unique<nuv::ui::FinalizedTransactionReceiptScreen>(record, clipboard));
        auto result = shell_.navigator().push(std::move(pushed));
        ASSERT_EQ(depth(), 2);
        // The key is sent only after the push transition has ended, so the outcome does not depend
        // on its timing.
        ASSERT_TRUE(spinUntil([&] { return !stack_->property("busy").toBool(); })) << "the push transition ends";
        QTest::keyClick(window_, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return shell_.navigator().depth() == 1; })) << "page " << pages;
        // If Escape did not work, popping by hand finishes the task; otherwise runTask would wait
        // for a page that stays open, and the next round would start at the wrong depth.
        if (shell_.navigator().depth() != 1) shell_.navigator().pop();
        runTask(std::move(result));
    }
}

// After an import the add-account page puts home in its place and home
// pushes the accounts page at once, inside the replace's transition: Esc
// there must go back as on any pushed page.
TEST_F(QuickShell, EscGoesBackFromAPagePushedDuringAReplace) {
    window_->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    // The number of frames drawn between the replace and the push, which places the push at
    // different moments of the running transition: before it has drawn anything, after one frame,
    // and after three.
    for (int frames : {0, 1, 3}) {
        SCOPED_TRACE(frames);
        shell_.navigator().replace(std::make_unique<ScreenState>("qml/StartupPage.qml"));
        for (int i = 0; i < frames; ++i) {
            bool swapped = false;
            auto connection = QObject::connect(window_, &QQuickWindow::frameSwapped, [&] { swapped = true; });
            // Asks for a frame explicitly, since a window with nothing to redraw need not swap
            // one.
            window_->update();
            // The result is not checked: a frame that does not come costs half a second and the
            // test goes on.
            spinUntil([&] { return swapped; }, 500ms);
            // The lambda refers to a local of this loop pass, so the connection must not outlive
            // it.
            QObject::disconnect(connection);
        }
        auto result = shell_.navigator().push(std::make_unique<ScreenState>("qml/StartupPage.qml"));
        ASSERT_TRUE(spinUntil([&] { return !stack_->property("busy").toBool(); }));
        spinFor(50ms);
        QTest::keyClick(window_, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return shell_.navigator().depth() == 1; }));
        if (shell_.navigator().depth() != 1) shell_.navigator().pop();
        runTask(std::move(result));
    }
}

TEST_F(QuickShell, ResetReplacesEveryPage) {
    // QPointers turn null when their page is deleted, which is how the end of the test sees that
    // the three old pages are gone.
    std::vector<QPointer<QObject>> oldPages{currentPage()};
    for (int i = 0; i < 2; ++i) {
        shell_.navigator().push(std::make_unique<ScreenState>("qml/StartupPage.qml"));
        oldPages.emplace_back(currentPage());
    }
    ASSERT_EQ(depth(), 3);
    auto* only = new ScreenState("qml/StartupPage.qml");
    shell_.navigator().resetTo(std::unique_ptr<ScreenState>(only));
    // The depth is 1 at once, although the old pages may still be alive until the event loop
    // deletes them.
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(currentPage()->property("screen").value<QObject*>(), only);
    EXPECT_FALSE(currentPage()->property("showBack").toBool());
    EXPECT_TRUE(spinUntil([&] {
        return std::none_of(oldPages.begin(), oldPages.end(), [](const QPointer<QObject>& p) { return bool(p); });
    })) << "a removed page stayed";
}

TEST_F(QuickShell, ConfirmDialogOpensAsPopupAndAnswers) {
    struct Case {
        const char* name;
        bool dismiss;  // the popup closes by itself (a tap outside, Escape)
        std::optional<bool> expected;
    };
    // Confirming gives true. A popup that closes by itself gives no value at all, so the caller
    // can tell it apart from a given answer.
    for (const Case& c : {Case{"confirm", false, true}, Case{"tap outside", true, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ScreenState* screen = shell_.navigator().top();
        auto answer = screen->confirm({"Delete account", "Delete \"Main\" from this device?", "Cancel", "Delete", true});
        ASSERT_EQ(shell_.dialogs().openDialogs().size(), 1u);
        QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->property("title").toString(), "Delete account");
        // The popup object exists before its opening has finished, so the test waits for that
        // before it acts on it.
        ASSERT_TRUE(spinUntil([&] { return popup->property("opened").toBool(); }));

        if (c.dismiss) {
            // Calling close() on the popup bypasses the dialog state, as an outside tap does, so
            // the state has to learn of it from the popup.
            QMetaObject::invokeMethod(popup, "close");
        } else {
            QObject* confirm = findByProperty(popup, "text", QStringLiteral("Delete"));
            ASSERT_NE(confirm, nullptr);
            QMetaObject::invokeMethod(confirm, "clicked");
        }
        EXPECT_EQ(runTask(std::move(answer)), c.expected);
        // The dialog leaves the list as soon as it is answered; the popup object itself may live a
        // little longer, hence the separate wait below.
        EXPECT_TRUE(shell_.dialogs().openDialogs().empty());
        EXPECT_TRUE(spinUntil([&] { return !popup; })) << "popup left behind";
    }
}

TEST_F(QuickShell, DialogOfAScreenThatLeavesClosesWithIt) {
    auto* accounts = new ScreenState("qml/StartupPage.qml");
    shell_.navigator().push(std::unique_ptr<ScreenState>(accounts));
    auto answer = accounts->confirm({"Copy recovery phrase?", "Anyone with this phrase...", "Cancel", "Copy", false});
    QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
    // Removing the screen must also end the question it asked: a flow waiting for the answer gets
    // nullopt instead of waiting for a popup nobody can reach.
    shell_.navigator().resetTo(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return !popup; }));
}

TEST_F(QuickShell, FrameCallbacksRunAfterAFrameOnlyForScreensStillShown) {
    int runs = 0;
    shell_.navigator().top()->afterNextFrame([&] { ++runs; });
    // The callback must not run inside afterNextFrame itself; it needs the event loop to deliver a
    // frame.
    EXPECT_EQ(runs, 0) << "ran before any frame";
    EXPECT_TRUE(spinUntil([&] { return runs == 1; }));

    auto* pushed = new ScreenState("qml/StartupPage.qml");
    shell_.navigator().push(std::unique_ptr<ScreenState>(pushed));
    pushed->afterNextFrame([&] { ++runs; });
    // The pop comes before any event is processed, so the pushed screen's callback is still
    // pending when the screen leaves. The count staying at 1 shows that it was dropped.
    shell_.navigator().pop();
    spinFor(300ms);
    EXPECT_EQ(runs, 1);
}

// The dialogs that a tap outside does not close still take Escape as Cancel,
// with one shortcut only: two for one key are ambiguous, and neither fires.
// The home page's Release tile, between the AI Predictions tile and the
// activity history: Tab reaches it from its neighbour, Enter opens the
// Network & Release screen.
TEST_F(QuickShell, TheHomeReleaseTileOpensTheNetworkAndReleaseScreen) {
    window_->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    nuv::test::WalletContext wallet;
    // The provider fails whenever it tries to open a connection, so the home page is tested
    // without a node.
    wallet.connectionFactory = [] {
        return std::make_unique<nuv::wallet::NuvWalletProvider>("wss://127.0.0.1:9944/", [](const QUrl&) {
            throw nuv::StateError("No node in this test.");
            // Not reached: it gives the lambda its return type, which would be void with the throw
            // alone.
            return std::unique_ptr<nuv::rpc::RpcClient>();
        });
    };
    // A plain page takes the place of the real screen, so the test covers the tile and its
    // navigation, not what the opened screen loads.
    wallet.context.screens.productionInformation = [] { return std::make_unique<ScreenState>("qml/StartupPage.qml"); };
    auto homeScreen = std::make_unique<nuv::ui::WalletHomeScreen>(wallet.context);
    const QPointer<ScreenState> home(homeScreen.get());
    shell_.navigator().resetTo(std::move(homeScreen));
    QQuickItem* release = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (release = window_->findChild<QQuickItem*>("releaseTile")) != nullptr; }));
    auto* ai = window_->findChild<QQuickItem*>("aiPredictionsTile");
    auto* history = window_->findChild<QQuickItem*>("historyCard");
    ASSERT_TRUE(ai && history);
    // Until the layout has run, item positions mean nothing, and the order checks below need real
    // ones.
    ASSERT_TRUE(spinUntil([&] { return release->height() > 0; }));
    // Scene coordinates make items with different parents comparable.
    const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
    EXPECT_LT(top(ai), top(release));
    EXPECT_LT(top(release), top(history));
    const auto texts = [](QQuickItem* item) {
        QStringList found;
        for (QObject* child : item->findChildren<QObject*>()) {
            const QString text = child->property("text").toString();
            if (!text.isEmpty()) found.append(text);
        }
        return found;
    };
    EXPECT_EQ(texts(release), (QStringList{"Phase 6B · Controlled Production Release",
                                           "Network identity, compatibility, safety, support, and version"}));

    // Focus starts on the neighbour above, so a single Tab proves that nothing focusable lies
    // between the two tiles.
    ai->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_, Qt::Key_Tab);
    EXPECT_EQ(window_->activeFocusItem(), release);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return shell_.navigator().depth() == 2; }));
    EXPECT_EQ(shell_.navigator().top()->page(), "qml/StartupPage.qml");

    // The home screen and its flows go before the wallet they read.
    shell_.navigator().resetTo(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    EXPECT_TRUE(spinUntil([&] { return !home; }));
}

TEST_F(QuickShell, EscapeCancelsTheDialogsThatATapOutsideDoesNotClose) {
    nuv::test::FakeRpcClient rpc;
    // The factory builds its calls from this API object over the fake client; no node takes part.
    const nuv::Nuv api(rpc);
    const nuv::predictions::Phase6bCallFactory factory(api);
    const nuv::predictions::BigInt unit("1000000000000000000");
    std::vector<std::unique_ptr<nuv::ui::DialogState>> dialogs;
    dialogs.push_back(std::make_unique<nuv::ui::LiveCallConfirmationDialog>(nuv::workspace::Phase6bLiveCallConfirmationDialog{
        factory.stake(1, nuv::predictions::Phase6bCallFactory::Side::yes, unit), "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV",
        "Main", unit / 100}));
    dialogs.push_back(std::make_unique<nuv::ui::SettlementDialog>(true));
    window_->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    for (auto& dialog : dialogs) {
        // Read before the dialog is moved into openDialog, after which this pointer is empty.
        const QString name = QString::fromLatin1(dialog->metaObject()->className());
        SCOPED_TRACE(name.toStdString());
        auto answer = shell_.navigator().top()->openDialog(std::move(dialog));
        ASSERT_EQ(shell_.dialogs().openDialogs().size(), 1u);
        QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
        ASSERT_TRUE(popup && spinUntil([&] { return popup->property("opened").toBool(); }));
        QTest::keyClick(window_, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return shell_.dialogs().openDialogs().empty(); }));
        // If Escape failed, closing by hand lets runTask below finish and leaves no dialog open
        // for the next round.
        if (!shell_.dialogs().openDialogs().empty()) shell_.dialogs().openDialogs().front()->close();
        const QVariant result = runTask(std::move(answer));
        // Cancel may arrive as no value or as false; what must not come back is true, which would
        // mean consent.
        EXPECT_TRUE(!result.isValid() || result == QVariant(false)) << result.toString().toStdString();
    }
}

namespace {

// Controls of a page, in the window's content: two buttons and a tool button
// that count their presses, a tick box and a field that counts its Enter.
QQuickItem* addControls(QQmlEngine& engine, QQuickWindow& window) {
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        Column {
            property int presses: 0
            property int accepted: 0
            Button { objectName: "button"; text: "Create Account"; onClicked: parent.presses++ }
            Button { objectName: "next"; text: "Next"; onClicked: parent.presses++ }
            ToolButton { objectName: "tool"; text: "More"; onClicked: parent.presses++ }
            CheckBox { objectName: "box"; text: "I reviewed the signer, call, amount, and fee." }
            TextField { objectName: "field"; onAccepted: parent.accepted++ }
        })", QUrl());
    auto* controls = qobject_cast<QQuickItem*>(component.create());
    if (!controls) return nullptr;
    // The QObject parent makes the window the owner and lets findChild reach the controls; the
    // visual parent on the next line is what puts them on screen. Both are needed.
    controls->setParent(window.contentItem());
    controls->setParentItem(window.contentItem());
    // Puts the controls above the shell's own pages, so that mouse clicks land on them.
    controls->setZ(10);
    return controls;
}

}  // namespace

// Enter on a focused button presses it, as Space does; a tick box keeps its
// choice, and a field still takes its own Enter.
TEST_F(QuickShell, EnterPressesTheFocusedButton) {
    window_->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    QQuickItem* controls = addControls(engine_, *window_);
    ASSERT_NE(controls, nullptr);
    struct Case {
        const char* control;
        Qt::Key key;
        int presses;
        int accepted;
        bool checked;
    };
    // Return and keypad Enter are different keys in Qt, so each is tried on a button. The last
    // case shows that the box can be ticked by Space, which gives the earlier Return case its
    // meaning: the box was able to change and did not.
    for (const Case& c : {Case{"button", Qt::Key_Return, 1, 0, false}, Case{"tool", Qt::Key_Enter, 1, 0, false},
                          Case{"box", Qt::Key_Return, 0, 0, false}, Case{"field", Qt::Key_Return, 0, 1, false},
                          Case{"box", Qt::Key_Space, 0, 0, true}}) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.key));
        // Counters and the tick are reset for each case, so the expected numbers are for one key
        // press and not running totals.
        controls->setProperty("presses", 0);
        controls->setProperty("accepted", 0);
        auto* control = controls->findChild<QQuickItem*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr);
        control->setProperty("checked", false);
        control->forceActiveFocus(Qt::TabFocusReason);
        // A control that did not take the focus would make the zero counts pass for the wrong
        // reason.
        ASSERT_EQ(window_->activeFocusItem(), control);
        QTest::keyClick(window_, c.key);
        spinFor(20ms);
        EXPECT_EQ(controls->property("presses").toInt(), c.presses);
        EXPECT_EQ(controls->property("accepted").toInt(), c.accepted);
        if (QString::fromLatin1(c.control) == QLatin1String("box")) {
            EXPECT_EQ(control->property("checked").toBool(), c.checked);
        }
    }
    delete controls;
}

// A dialog that closes gives the keyboard focus back to the control that
// opened it (Qt gave it to the next control in the chain), however it closed.
TEST_F(QuickShell, ClosingADialogGivesTheFocusBackToItsOpener) {
    window_->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    QQuickItem* controls = addControls(engine_, *window_);
    ASSERT_NE(controls, nullptr);
    auto* opener = controls->findChild<QQuickItem*>(QStringLiteral("next"));
    for (const char* how : {"Escape", "Cancel"}) {
        SCOPED_TRACE(how);
        // The Tab reason matters: it is what makes a control show its focus ring, and the last
        // check expects the same reason once the dialog has closed.
        opener->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_EQ(window_->activeFocusItem(), opener);
        ScreenState* screen = shell_.navigator().top();
        auto answer = screen->confirm({"Delete account", "Delete \"Main\" from this device?", "Cancel", "Delete", true});
        QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
        ASSERT_TRUE(popup && spinUntil([&] { return popup->property("opened").toBool(); }));
        // Without this check the test would also pass if the focus had never left the opener.
        ASSERT_NE(window_->activeFocusItem(), opener) << "the dialog takes the focus";
        if (QString::fromLatin1(how) == QLatin1String("Escape")) {
            QTest::keyClick(window_, Qt::Key_Escape);
        } else {
            QObject* cancel = findByProperty(popup, "text", QStringLiteral("Cancel"));
            ASSERT_NE(cancel, nullptr);
            QMetaObject::invokeMethod(cancel, "clicked");
        }
        runTask(std::move(answer));
        // Focus is read only after the popup is deleted, when closing has run its full course.
        ASSERT_TRUE(spinUntil([&] { return !popup; }));
        EXPECT_EQ(window_->activeFocusItem(), opener);
        EXPECT_EQ(opener->property("focusReason").toInt(), int(Qt::TabFocusReason)) << "its focus ring shows again";
    }
    delete controls;
}

// A prompt that its asking side takes away (a PIN prompt whose connection
// closed) takes with it the keys the user goes on typing for it: digits,
// Enter, Space and Escape press nothing behind it and do not go back. The
// user's next deliberate act works as usual (a Tab, then Enter; a click), as
// does a new prompt, and the keys go through again past a generous bound. A
// prompt the user closes leaves the keys after it alone.
TEST_F(QuickShell, KeysTypedForAPromptTakenAwayStartNothingBehindIt) {
    window_->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    // A page above the first gives Escape something to go back from; with depth 1 the check that
    // it did not would prove nothing.
    auto pushed = shell_.navigator().push(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    ASSERT_TRUE(spinUntil([&] { return !stack_->property("busy").toBool(); }));
    QQuickItem* controls = addControls(engine_, *window_);
    ASSERT_NE(controls, nullptr);
    auto* opener = controls->findChild<QQuickItem*>(QStringLiteral("button"));
    const auto presses = [&] { return controls->property("presses").toInt(); };
    // Sends one key click per character to the window, so the keys go wherever the focus is at
    // that moment, as real typing does.
    const auto type = [&](const QString& keys) {
        for (const QChar c : keys) QTest::keyClick(window_, c.toLatin1());
    };
    // What happens after the prompt is gone. The first four follow a prompt that was taken away
    // and must each end the swallowing of keys; userCancels is the contrast, where no key is
    // swallowed.
    enum class Then { tab, click, newPrompt, pastTheBound, userCancels };
    for (const Then then : {Then::tab, Then::click, Then::newPrompt, Then::pastTheBound, Then::userCancels}) {
        SCOPED_TRACE(int(then));
        controls->setProperty("presses", 0);
        opener->forceActiveFocus(Qt::TabFocusReason);
        // A new dismissal for each round, shared between the dialog and this test, which plays the
        // asking side.
        auto dismissal = std::make_shared<nuv::platform::PromptDismissal>();
        auto answer = shell_.navigator().top()->openDialog(std::make_unique<nuv::ui::detail::PinPromptDialog>(),
                                                           dismissal);
        QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
        ASSERT_TRUE(popup && spinUntil([&] { return popup->property("opened").toBool(); }));
        // The prompt goes away in the middle of a PIN: two digits reach it, and the rest are typed
        // after it has closed.
        type("12");
        if (then == Then::userCancels) {
            QTest::keyClick(window_, Qt::Key_Escape);
        } else {
            dismissal->dismiss();
        }
        // Either ending gives the asker an invalid QVariant, so the result does not tell them
        // apart; the treatment of later keys does.
        EXPECT_FALSE(runTask(std::move(answer)).isValid());
        ASSERT_TRUE(spinUntil([&] { return !popup; }));
        // The focus being back on a button is what makes the stray keys matter: Enter or Space
        // would press it.
        ASSERT_EQ(window_->activeFocusItem(), opener) << "the focus back on the button that opened it";
        if (then == Then::userCancels) {
            QTest::keyClick(window_, Qt::Key_Return);
            spinFor(20ms);
            EXPECT_EQ(presses(), 1) << "Enter presses the button as before";
            // The swallowing checks below do not apply to this round.
            continue;
        }

        // The rest of the PIN, its Enter, then Space and Escape.
        type("3456");
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
            QTest::keyClick(window_, key);
        }
        // Gives a queued press or a page change time to happen before the checks that nothing did.
        spinFor(50ms);
        EXPECT_EQ(presses(), 0) << "nothing pressed behind the prompt";
        EXPECT_EQ(shell_.navigator().depth(), 2) << "Escape did not go back";
        EXPECT_TRUE(shell_.dialogs().openDialogs().empty());

        switch (then) {
        case Then::tab:
            QTest::keyClick(window_, Qt::Key_Tab);
            spinFor(20ms);
            EXPECT_EQ(window_->activeFocusItem()->objectName(), "next") << "Tab moves on";
            // The presses are counted together for the buttons, so this one comes from "next",
            // where the Tab moved the focus.
            QTest::keyClick(window_, Qt::Key_Return);
            spinFor(20ms);
            EXPECT_EQ(presses(), 1) << "and Enter presses again";
            break;
        case Then::click: {
            // The click needs a window position, so the button's centre is mapped from its own
            // coordinates to the scene.
            const QPointF centre = opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2));
            QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
            spinFor(20ms);
            EXPECT_EQ(presses(), 1) << "the click presses";
            QTest::keyClick(window_, Qt::Key_Space);
            spinFor(20ms);
            // The click made the count 1; Space on the same button makes it 2, so the click ended
            // the swallowing and was not just let through.
            EXPECT_EQ(presses(), 2) << "and so do keys after it";
            break;
        }
        case Then::newPrompt: {
            // Opened while keys are still being swallowed, and without a dismissal. It has to
            // receive its digits from the first one, or the PIN returned below would be short.
            auto again = shell_.navigator().top()->openDialog(std::make_unique<nuv::ui::detail::PinPromptDialog>());
            QPointer<QObject> next(shell_.dialogs().openDialogs().front()->view());
            ASSERT_TRUE(next && spinUntil([&] { return next->property("opened").toBool(); }));
            type("246810");
            QTest::keyClick(window_, Qt::Key_Return);
            EXPECT_EQ(runTask(std::move(again)), QVariant(QStringLiteral("246810"))) << "the new prompt takes its keys";
            ASSERT_TRUE(spinUntil([&] { return !next; }));
            break;
        }
        case Then::pastTheBound:
            // Eight keys were swallowed above, four digits and four others. Forty more go past the
            // limit on typed keys; digits press nothing themselves, so the Return after them gives
            // exactly one press.
            type(QString(40, QLatin1Char('7')));
            QTest::keyClick(window_, Qt::Key_Return);
            spinFor(20ms);
            EXPECT_EQ(presses(), 1) << "keys go through again once far more were typed than a prompt takes";
            break;
        // This round has already left through the continue above; the case is listed so that the
        // switch names each value of the enum.
        case Then::userCancels: break;
        }
    }
    delete controls;
    // Popping the page finishes the task from the push at the start, which is then collected.
    shell_.navigator().pop();
    runTask(std::move(pushed));
}

// The review's first focus is the confirmation, so that a Tab and a Space
// from the start do not land on Cancel; Tab goes on to "Authenticate and
// submit once" (past it while it is disabled), then to Cancel, so that the
// confirmation, Tab and Enter submit.
TEST_F(QuickShell, TheReviewDialogTabsFromItsConfirmationToSubmitThenCancel) {
    nuv::test::FakeRpcClient rpc;
    const nuv::Nuv api(rpc);
    const nuv::predictions::Phase6bCallFactory factory(api);
    const nuv::predictions::BigInt unit("1000000000000000000");
    const std::string address = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
    window_->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    // Gives an empty string when nothing has the focus, so a lost focus shows as a failed
    // comparison and not as a null access.
    const auto focusedText = [&] {
        QQuickItem* item = window_->activeFocusItem();
        return item ? item->property("text").toString() : QString();
    };
    const auto tab = [&] {
        QTest::keyClick(window_, Qt::Key_Tab);
        spinFor(20ms);
    };
    const auto intents = {
        factory.stake(1, nuv::predictions::Phase6bCallFactory::Side::yes, unit),
        factory.proposeOutcome(1, nuv::predictions::Phase6bCallFactory::Outcome::correct, nuv::Bytes{'i', 'p', 'f', 's'}),
    };
    for (const auto& intent : intents) {
        SCOPED_TRACE(intent.callName());
        // An intent with a phrase has it typed into a text field; one without is confirmed by a
        // tick box. The rest of the round follows this choice.
        const auto phrase = intent.confirmation();
        auto answer = shell_.navigator().top()->openDialog(std::make_unique<nuv::ui::LiveCallConfirmationDialog>(
            nuv::workspace::Phase6bLiveCallConfirmationDialog{intent, address, "Main", unit / 100}));
        QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
        ASSERT_TRUE(popup && spinUntil([&] { return popup->property("opened").toBool(); }));
        QQuickItem* confirmation = window_->activeFocusItem();
        ASSERT_NE(confirmation, nullptr);
        // The controls' C++ classes are private to Qt, so they are recognised by class name.
        EXPECT_TRUE(confirmation->inherits(phrase ? "QQuickTextField" : "QQuickCheckBox"))
            << confirmation->metaObject()->className();

        tab();
        // A disabled control is left out of the Tab chain, so before confirming the round is
        // confirmation, Cancel, confirmation.
        EXPECT_EQ(focusedText(), "Cancel") << "past the disabled submit button";
        tab();
        EXPECT_EQ(window_->activeFocusItem(), confirmation) << "and round again";

        if (phrase) {
            // Typed key by key, which relies on the dialog having put the focus in the field.
            for (const char c : *phrase) QTest::keyClick(window_, c);
        } else {
            QTest::keyClick(window_, Qt::Key_Space);
        }
        QObject* state = shell_.dialogs().openDialogs().front();
        // The dialog's state turns valid only after the confirmation; tabbing earlier could still
        // find the submit button disabled and skip it.
        ASSERT_TRUE(spinUntil([&] { return state->property("valid").toBool(); })) << "confirmed";
        tab();
        EXPECT_EQ(focusedText(), "Authenticate and submit once");
        tab();
        EXPECT_EQ(focusedText(), "Cancel");
        // Qt reports Shift+Tab as its own key, Backtab, with the Shift modifier.
        QTest::keyClick(window_, Qt::Key_Backtab, Qt::ShiftModifier);
        spinFor(20ms);
        EXPECT_EQ(focusedText(), "Authenticate and submit once") << "Shift+Tab goes back the same way";
        QTest::keyClick(window_, Qt::Key_Return);
        EXPECT_EQ(runTask(std::move(answer)), QVariant(true)) << "Enter submits";
        ASSERT_TRUE(spinUntil([&] { return !popup; }));
    }
}

TEST(FirstWindow, FitsTheScreensAvailableArea) {
    struct Case {
        const char* name;
        QSize available;
        QSize size;
        QSize minimum;
        bool fits;
    };
    const QSize preferred(1024, 720);
    const QSize minimum(400, 560);
    // Size and minimum are each cut to the available area per dimension. With 640 x 450 (1280 x
    // 900 at 2x) the preferred 1024 x 720 becomes 640 x 450 and the minimum height drops from 560
    // to 450. The fits flag is about the preferred size: 800 x 1200 is above the minimum in both
    // directions, yet 800 is less than 1024, so it is false. A default QSize is invalid and leaves
    // both sizes as they were.
    for (const Case& c : {Case{"1280x800 at 1x", {1280, 770}, {1024, 720}, {400, 560}, true},
                          Case{"1280x900 at 2x", {640, 450}, {640, 450}, {400, 450}, false},
                          Case{"a tall narrow screen", {800, 1200}, {800, 720}, {400, 560}, false},
                          Case{"no screen known", {}, {1024, 720}, {400, 560}, true}}) {
        SCOPED_TRACE(c.name);
        const nuv::ui::FirstWindowSize fitted = nuv::ui::fitFirstWindow(preferred, minimum, c.available);
        EXPECT_EQ(fitted.size, c.size);
        EXPECT_EQ(fitted.minimum, c.minimum);
        EXPECT_EQ(fitted.fits, c.fits);
    }
}

// The start-up's way in: the same window, loaded with the event loop running
// (a fresh engine, so its types are read and compiled again).
TEST(QuickShellLoading, LoadingWhileEventsRunGivesTheSameWindow) {
    nuv::test::DrainPostedEvents drain;
    nuv::test::FakeClock clock;
    QQmlEngine engine;
    // Declared after the engine, so the shell is destroyed first.
    nuv::ui::Shell shell{clock};
    nuv::ui::initQmlEngine(engine);
    // The load runs as a task; runTask keeps events going until it hands over the window.
    QQuickWindow* window = runTask(shell.loadWhileEventsRun(engine));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shell.window(), window);
    // Loading does not show the window; that is left to the caller, as the fixture does with
    // show().
    EXPECT_FALSE(window->isVisible());
    QQuickItem* stack = window->findChild<QQuickItem*>("navigationStack");
    ASSERT_NE(stack, nullptr);
    shell.navigator().resetTo(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    // The stack follows the navigator after this way of loading too, so the two were connected and
    // not just created.
    EXPECT_EQ(stack->property("depth").toInt(), 1);
}

}  // namespace quick_shell_test
