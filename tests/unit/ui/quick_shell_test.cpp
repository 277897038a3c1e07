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
#include "ui/dialogs.h"
#include "ui/predictions/action_dialogs.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/qml_module.h"
#include "ui/shell.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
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

QStringList qmlWarnings;

void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) qmlWarnings.append(message);
}

QObject* findByProperty(QObject* root, const char* name, const QVariant& value) {
    for (QObject* child : root->findChildren<QObject*>()) {
        if (child->property(name) == value) return child;
    }
    return nullptr;
}

// Spins until the condition holds or the time is up.
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3s) {
    return nuv::test::waitUntil(condition, limit);
}

class QuickShell : public ::testing::Test {
protected:
    void SetUp() override {
        qmlWarnings.clear();
        previous_ = qInstallMessageHandler(recordWarnings);
        nuv::ui::initQmlEngine(engine_);
        window_ = shell_.load(engine_);
        window_->show();
        stack_ = window_->findChild<QQuickItem*>("navigationStack");
        ASSERT_NE(stack_, nullptr);
        shell_.navigator().resetTo(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    }

    void TearDown() override {
        qInstallMessageHandler(previous_);
        EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
    }

    int depth() const { return stack_->property("depth").toInt(); }
    QObject* currentPage() const { return stack_->property("currentItem").value<QObject*>(); }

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

    auto* second = new ScreenState("qml/StartupPage.qml");
    QPointer<ScreenState> screen(second);
    auto result = shell_.navigator().push(std::unique_ptr<ScreenState>(second));
    ASSERT_EQ(depth(), 2);
    QPointer<QObject> page(currentPage());
    EXPECT_EQ(page->property("screen").value<QObject*>(), second);
    EXPECT_TRUE(page->property("showBack").toBool());

    QObject* back = findByProperty(page, "iconName", QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_FALSE(runTask(std::move(result)).isValid());
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(shell_.navigator().depth(), 1);

    // The page leaves after its transition; its screen object stays until then.
    EXPECT_TRUE(spinUntil([&] {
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
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_; }));
    nuv::test::FakeClipboard clipboard;
    const nlohmann::ordered_json args = {{"token_id", "7"}};
    auto record = nuv::predictions::TransactionLifecycleRecord::preparing(
        nuv::predictions::TransactionIntent("AiPredictions", "claim", args,
                                            "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"),
        nuv::predictions::WallTime(std::chrono::seconds(1'704'067'200)), false);
    for (int pages = 0; pages < 2; ++pages) {
        std::unique_ptr<ScreenState> pushed =
            pages == 0 ? std::make_unique<ScreenState>("qml/StartupPage.qml")
                       : std::unique_ptr<ScreenState>(
                             std::make_unique<nuv::ui::FinalizedTransactionReceiptScreen>(record, clipboard));
        auto result = shell_.navigator().push(std::move(pushed));
        ASSERT_EQ(depth(), 2);
        ASSERT_TRUE(spinUntil([&] { return !stack_->property("busy").toBool(); })) << "the push transition ends";
        QTest::keyClick(window_, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return shell_.navigator().depth() == 1; })) << "page " << pages;
        if (shell_.navigator().depth() != 1) shell_.navigator().pop();
        runTask(std::move(result));
    }
}

TEST_F(QuickShell, ResetReplacesEveryPage) {
    std::vector<QPointer<QObject>> oldPages{currentPage()};
    for (int i = 0; i < 2; ++i) {
        shell_.navigator().push(std::make_unique<ScreenState>("qml/StartupPage.qml"));
        oldPages.emplace_back(currentPage());
    }
    ASSERT_EQ(depth(), 3);
    auto* only = new ScreenState("qml/StartupPage.qml");
    shell_.navigator().resetTo(std::unique_ptr<ScreenState>(only));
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
    for (const Case& c : {Case{"confirm", false, true}, Case{"tap outside", true, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ScreenState* screen = shell_.navigator().top();
        auto answer = screen->confirm({"Delete account", "Delete \"Main\" from this device?", "Cancel", "Delete", true});
        ASSERT_EQ(shell_.dialogs().openDialogs().size(), 1u);
        QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->property("title").toString(), "Delete account");
        ASSERT_TRUE(spinUntil([&] { return popup->property("opened").toBool(); }));

        if (c.dismiss) {
            QMetaObject::invokeMethod(popup, "close");
        } else {
            QObject* confirm = findByProperty(popup, "text", QStringLiteral("Delete"));
            ASSERT_NE(confirm, nullptr);
            QMetaObject::invokeMethod(confirm, "clicked");
        }
        EXPECT_EQ(runTask(std::move(answer)), c.expected);
        EXPECT_TRUE(shell_.dialogs().openDialogs().empty());
        EXPECT_TRUE(spinUntil([&] { return !popup; })) << "popup left behind";
    }
}

TEST_F(QuickShell, DialogOfAScreenThatLeavesClosesWithIt) {
    auto* accounts = new ScreenState("qml/StartupPage.qml");
    shell_.navigator().push(std::unique_ptr<ScreenState>(accounts));
    auto answer = accounts->confirm({"Copy recovery phrase?", "Anyone with this phrase...", "Cancel", "Copy", false});
    QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
    shell_.navigator().resetTo(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return !popup; }));
}

TEST_F(QuickShell, FrameCallbacksRunAfterAFrameOnlyForScreensStillShown) {
    int runs = 0;
    shell_.navigator().top()->afterNextFrame([&] { ++runs; });
    EXPECT_EQ(runs, 0) << "ran before any frame";
    EXPECT_TRUE(spinUntil([&] { return runs == 1; }));

    auto* pushed = new ScreenState("qml/StartupPage.qml");
    shell_.navigator().push(std::unique_ptr<ScreenState>(pushed));
    pushed->afterNextFrame([&] { ++runs; });
    shell_.navigator().pop();
    spinFor(300ms);
    EXPECT_EQ(runs, 1);
}

// The dialogs that a tap outside does not close still take Escape as Cancel,
// with one shortcut only: two for one key are ambiguous, and neither fires.
TEST_F(QuickShell, EscapeCancelsTheDialogsThatATapOutsideDoesNotClose) {
    nuv::test::FakeRpcClient rpc;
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
        const QString name = QString::fromLatin1(dialog->metaObject()->className());
        SCOPED_TRACE(name.toStdString());
        auto answer = shell_.navigator().top()->openDialog(std::move(dialog));
        ASSERT_EQ(shell_.dialogs().openDialogs().size(), 1u);
        QPointer<QObject> popup(shell_.dialogs().openDialogs().front()->view());
        ASSERT_TRUE(popup && spinUntil([&] { return popup->property("opened").toBool(); }));
        QTest::keyClick(window_, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return shell_.dialogs().openDialogs().empty(); }));
        if (!shell_.dialogs().openDialogs().empty()) shell_.dialogs().openDialogs().front()->close();
        const QVariant result = runTask(std::move(answer));
        EXPECT_TRUE(!result.isValid() || result == QVariant(false)) << result.toString().toStdString();
    }
}

// The start-up's way in: the same window, loaded with the event loop running
// (a fresh engine, so its types are read and compiled again).
TEST(QuickShellLoading, LoadingWhileEventsRunGivesTheSameWindow) {
    nuv::test::DrainPostedEvents drain;
    nuv::test::FakeClock clock;
    QQmlEngine engine;
    nuv::ui::Shell shell{clock};
    nuv::ui::initQmlEngine(engine);
    QQuickWindow* window = runTask(shell.loadWhileEventsRun(engine));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shell.window(), window);
    EXPECT_FALSE(window->isVisible());
    QQuickItem* stack = window->findChild<QQuickItem*>("navigationStack");
    ASSERT_NE(stack, nullptr);
    shell.navigator().resetTo(std::make_unique<ScreenState>("qml/StartupPage.qml"));
    EXPECT_EQ(stack->property("depth").toInt(), 1);
}

}  // namespace quick_shell_test
