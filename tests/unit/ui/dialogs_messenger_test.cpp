// Confirmation and screen-owned dialogs over the fake presenter, and the
// snack-bar messenger's timing.

#include "support/fake_clock.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "ui/messenger.h"

#include <gtest/gtest.h>

namespace dialogs_messenger_test {

using namespace std::chrono_literals;
using nuv::test::runTask;
using nuv::test::UiHarness;
using nuv::ui::ConfirmDialogState;
using nuv::ui::ConfirmOptions;
using nuv::ui::ScreenState;

namespace {

// The question shared by the confirmation tests, which check its title and confirm label on the
// open dialog.
ConfirmOptions deleteQuestion() {
    return ConfirmOptions{"Delete account", "Delete \"Main\" from this device?", "Cancel", "Delete", true};
}

std::unique_ptr<ScreenState> screen(const char* page) { return std::make_unique<ScreenState>(QString::fromLatin1(page)); }

}  // namespace

TEST(ConfirmDialog, AnswersTrueFalseOrNothing) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything. The harness and
        // the dialog are passed in instead.
        void (*answer)(UiHarness&, ConfirmDialogState&);
        // Three outcomes: true and false are real answers, while nullopt means the dialog was
        // closed without one.
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"confirm", [](UiHarness&, ConfirmDialogState& d) { d.confirm(); }, true},
        {"cancel", [](UiHarness&, ConfirmDialogState& d) { d.cancel(); }, false},
        {"tap outside", [](UiHarness& ui, ConfirmDialogState& d) { ui.presenter.dismissByUser(d); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so the count of dismissed dialogs starts at zero.
        UiHarness ui;
        auto* accounts = ui.show(screen("qml/Accounts.qml"));
        auto answer = accounts->confirm(deleteQuestion());
        auto* dialog = ui.topDialogAs<ConfirmDialogState>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), "Delete account");
        EXPECT_EQ(dialog->confirmLabel(), "Delete");
        EXPECT_TRUE(dialog->isDismissible());
        c.answer(ui, *dialog);
        // In the cancel case this would turn false into true if the first answer were not final.
        dialog->confirm();  // a late second answer changes nothing
        EXPECT_EQ(runTask(std::move(answer)), c.expected);
        EXPECT_EQ(ui.topDialog(), nullptr);
        // Two answers were given, but the presenter must be told to dismiss only once.
        EXPECT_EQ(ui.presenter.dismissed.size(), 1u);
    }
}

TEST(ConfirmDialog, EndsWithoutAnswerWhenItsScreenLeavesTheStack) {
    UiHarness ui;
    ui.show(screen("qml/Home.qml"));
    // The raw pointer is kept for the calls below, and the next line wraps it again at once to
    // hand ownership to the navigator.
    auto* accounts = screen("qml/Accounts.qml").release();
    ui.navigator.push(std::unique_ptr<ScreenState>(accounts));
    auto answer = accounts->confirm(deleteQuestion());
    ASSERT_NE(ui.topDialog(), nullptr);

    // show() resets the stack, so Accounts leaves it while its question is open. The waiting task
    // must end with nullopt instead of hanging.
    ui.show(screen("qml/Unlock.qml"));
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
    EXPECT_EQ(ui.topDialog(), nullptr);
    EXPECT_EQ(ui.presenter.dismissed.size(), 1u);
}

TEST(ConfirmDialog, ScreenThatIsGoneOpensNothing) {
    UiHarness ui;
    ui.show(screen("qml/Home.qml"));
    auto* accounts = screen("qml/Accounts.qml").release();
    ui.navigator.push(std::unique_ptr<ScreenState>(accounts));
    // Holding a guard keeps the popped screen in existence, so calling confirm() on it below is
    // valid.
    auto keep = accounts->guard();
    ui.navigator.pop();
    EXPECT_EQ(runTask(accounts->confirm(deleteQuestion())), std::nullopt);
    // The question is refused before it gets to the presenter, so no dialog flashes up and closes
    // again.
    EXPECT_TRUE(ui.presenter.presented.empty());
}

TEST(Dialogs, OwnDialogStateReturnsItsResult) {
    UiHarness ui;
    auto* home = ui.show(screen("qml/Home.qml"));
    auto result = home->openDialog(std::make_unique<nuv::ui::DialogState>("qml/PinPrompt.qml", true));
    ASSERT_NE(ui.topDialog(), nullptr);
    EXPECT_EQ(ui.topDialog()->page(), "qml/PinPrompt.qml");
    // The value given to close() travels as a QVariant to whoever awaits openDialog().
    ui.topDialog()->close(QStringLiteral("123456"));
    EXPECT_EQ(runTask(std::move(result)), QVariant(QStringLiteral("123456")));
}

TEST(SnackBarMessenger, ShowsOneMessageForFourSeconds) {
    nuv::test::FakeClock clock;
    nuv::ui::SnackBarMessenger messenger(clock);
    messenger.showMessage("Invalid PIN");
    EXPECT_TRUE(messenger.isVisible());
    EXPECT_EQ(messenger.text(), "Invalid PIN");
    // One millisecond short of four seconds the message still shows, and the next millisecond ends
    // it. The fake clock makes this boundary exact.
    clock.advance(3999ms);
    EXPECT_TRUE(messenger.isVisible());
    clock.advance(1ms);
    EXPECT_FALSE(messenger.isVisible());
}

TEST(SnackBarMessenger, NewerMessageReplacesAndGetsItsOwnFourSeconds) {
    nuv::test::FakeClock clock;
    nuv::ui::SnackBarMessenger messenger(clock);
    messenger.showMessage("first");
    // The second message appears at 3 s. At 4 s the first one's timer would have ended and must
    // not hide it, and at 7 s its own four seconds are over.
    clock.advance(3s);
    messenger.showMessage("second");
    EXPECT_EQ(messenger.text(), "second");
    clock.advance(1s);  // the first message's time is up
    EXPECT_TRUE(messenger.isVisible());
    clock.advance(3s);
    EXPECT_FALSE(messenger.isVisible());
}

TEST(SnackBarMessenger, ALastingMessageKeepsItsTimeAndWhatComesMeanwhileFollows) {
    nuv::test::FakeClock clock;
    nuv::ui::SnackBarMessenger messenger(clock);
    // Runs from 0 s to 4 s. Plain messages arriving meanwhile wait in one place where the newest
    // wins, so "one" is lost to "two". A lasting message that has to wait is kept, and "three"
    // comes after it without replacing "two".
    messenger.showLastingMessage("Live transaction X: Succeeded and finalized.");
    clock.advance(1s);
    messenger.showMessage("Connection error: one");
    messenger.showMessage("Connection error: two");
    messenger.showLastingMessage("Live transaction Y: Failed.");
    messenger.showMessage("Connection error: three");
    EXPECT_EQ(messenger.text(), "Live transaction X: Succeeded and finalized.") << "nothing replaces it";
    // 1 s + 3 s = 4 s: the first lasting message ends and the next one that waited takes its
    // place.
    clock.advance(3s);
    EXPECT_EQ(messenger.text(), "Connection error: two") << "the newest plain message that waited";
    EXPECT_TRUE(messenger.isVisible());
    // The waiting message gets a full four seconds from the moment it appears, not from when it
    // was sent.
    clock.advance(4s);
    EXPECT_EQ(messenger.text(), "Live transaction Y: Failed.");
    // Closing a message early moves on to the next one at once, without waiting for its time to
    // run out.
    messenger.dismiss();  // closed by the user
    EXPECT_EQ(messenger.text(), "Connection error: three");
    // No lasting message is showing now, so the usual rule applies again and the new text takes
    // over immediately with its own four seconds.
    messenger.showMessage("plain replaces plain");
    EXPECT_EQ(messenger.text(), "plain replaces plain");
    clock.advance(4s);
    EXPECT_FALSE(messenger.isVisible());
}

}  // namespace dialogs_messenger_test
