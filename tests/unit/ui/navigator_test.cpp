// The navigator: awaited results, pop, replace, reset, and what a screen's
// guard says after it left the stack.

#include "support/fake_clock.h"
#include "support/fake_ui.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <string>

namespace navigator_test {

using namespace std::chrono_literals;
using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::test::UiHarness;
using nuv::ui::ScreenState;

namespace {

// A screen that counts its own lifecycle calls, so the tests can see whether it was told that it
// was shown or removed, and whether a waiting action still changed its state.
class ProbeScreen : public ScreenState {
public:
    explicit ProbeScreen(const char* page) : ScreenState(QString::fromLatin1(page)) {}

    int shownCalls = 0;
    int removedCalls = 0;
    int touched = 0;

    // One asynchronous step, then the screen's own state: what every screen
    // action looks like.
    QCoro::Task<> stepThenTouch(nuv::platform::Clock& clock, std::shared_ptr<std::string> outcome) {
        // Taken before the first co_await and kept in the coroutine's frame. It tells afterwards
        // whether the screen is still on the stack, and while it lives a removed screen is not
        // deleted.
        auto alive = guard();
        co_await clock.sleep(1s);
        if (!alive) {
            *outcome = "gone";
            // Leaves without using any member, because after a teardown the screen itself may no
            // longer exist.
            co_return;
        }
        ++touched;
        *outcome = "touched";
    }

protected:
    void onShown() override { ++shownCalls; }
    void onRemoved() override { ++removedCalls; }
};

std::unique_ptr<ProbeScreen> probe(const char* page) { return std::make_unique<ProbeScreen>(page); }

}  // namespace

TEST(Navigator, PushedScreenHandsItsResultToThePusher) {
    UiHarness ui;
    ui.show(probe("qml/Home.qml"));
    // The test needs the pointer after the navigator has become the owner, so it is released here
    // and wrapped again in the push.
    auto* send = probe("qml/Send.qml").release();
    auto result = ui.navigator.push(std::unique_ptr<ProbeScreen>(send));
    EXPECT_EQ(ui.navigator.depth(), 2);
    EXPECT_TRUE(ui.navigator.canPop());
    EXPECT_EQ(send->shownCalls, 1);

    EXPECT_TRUE(send->close(true));
    // push() returns a task that finishes when the pushed screen leaves, carrying the value given
    // to close().
    EXPECT_EQ(runTask(std::move(result)), QVariant(true));
    EXPECT_EQ(ui.navigator.depth(), 1);
    EXPECT_FALSE(ui.navigator.canPop());
    // The first screen comes in as a replaceAll on the view, and close() causes exactly one pop.
    EXPECT_EQ(ui.view.log, (QStringList{"replaceAll qml/Home.qml", "push qml/Send.qml", "pop"}));
}

TEST(Navigator, BackGivesNoResultAndTheOnlyScreenStays) {
    UiHarness ui;
    auto* home = ui.show(probe("qml/Home.qml"));
    auto result = ui.navigator.push(probe("qml/Accounts.qml"));
    EXPECT_TRUE(ui.navigator.pop());
    // An invalid QVariant is how the pusher sees that the screen was left without a result.
    EXPECT_FALSE(runTask(std::move(result)).isValid());

    // The last screen cannot be popped, and goBack() on it is refused in the same way, so the
    // stack never becomes empty this way.
    EXPECT_FALSE(ui.navigator.pop());
    EXPECT_FALSE(home->goBack());
    EXPECT_EQ(ui.navigator.top(), home);
    EXPECT_TRUE(home->isShown());
}

TEST(Navigator, OnlyTheTopScreenCanCloseOrReplaceItself) {
    UiHarness ui;
    auto* home = ui.show(probe("qml/Home.qml"));
    ui.navigator.push(probe("qml/Send.qml"));
    // Home is covered by Send, so it may not close. Otherwise a late action of a covered screen
    // could pop whatever is above it.
    EXPECT_FALSE(home->close(1));
    // A refused replacement still returns a task that finishes, with an invalid result, so an
    // awaiting caller does not hang.
    auto refused = home->replaceWith(probe("qml/Other.qml"));
    EXPECT_FALSE(runTask(std::move(refused)).isValid());
    EXPECT_EQ(ui.view.pages, (QStringList{"qml/Home.qml", "qml/Send.qml"}));
}

TEST(Navigator, ReplaceEndsTheReplacedScreenWithoutResult) {
    UiHarness ui;
    ui.show(probe("qml/Home.qml"));
    auto* add = probe("qml/AddAccount.qml").release();
    auto addResult = ui.navigator.push(std::unique_ptr<ProbeScreen>(add));
    // Replacing is not a pop followed by a push as seen by the result: the original pusher gets an
    // invalid value here, while the new screen has a task of its own.
    auto next = add->replaceWith(probe("qml/NewHome.qml"));
    EXPECT_FALSE(add->isShown());
    EXPECT_EQ(add->removedCalls, 1);

    EXPECT_FALSE(runTask(std::move(addResult)).isValid());
    // The depth stays at 2, since the new page takes the place of the old one above Home.
    EXPECT_EQ(ui.navigator.depth(), 2);
    EXPECT_EQ(ui.view.pages, (QStringList{"qml/Home.qml", "qml/NewHome.qml"}));

    // The replacement's own result goes to whoever asked for the replacement.
    ui.navigator.top()->close(QStringLiteral("done"));
    EXPECT_EQ(runTask(std::move(next)), QVariant(QStringLiteral("done")));
}

TEST(Navigator, ResetLeavesOnlyTheNewScreen) {
    UiHarness ui;
    auto* home = ui.show(probe("qml/Home.qml"));
    auto* accounts = probe("qml/Accounts.qml").release();
    auto accountsResult = ui.navigator.push(std::unique_ptr<ProbeScreen>(accounts));
    auto* add = probe("qml/Add.qml").release();
    auto addResult = ui.navigator.push(std::unique_ptr<ProbeScreen>(add));

    // Every screen below goes as well, and each pending push result must end, or the coroutines
    // awaiting them would wait for ever.
    auto* unlock = ui.show(probe("qml/Unlock.qml"));
    EXPECT_EQ(ui.navigator.depth(), 1);
    EXPECT_EQ(ui.navigator.top(), unlock);
    EXPECT_FALSE(ui.navigator.canPop());
    EXPECT_FALSE(ui.navigator.pop());
    EXPECT_EQ(ui.view.pages, QStringList{"qml/Unlock.qml"});
    EXPECT_FALSE(runTask(std::move(accountsResult)).isValid());
    EXPECT_FALSE(runTask(std::move(addResult)).isValid());
    for (ProbeScreen* gone : {home, accounts, add}) {
        EXPECT_FALSE(ui.navigator.contains(gone));
    }
}

// A screen removed while its action waits must be seen as gone after the
// await, and must still exist (no dangling `this`) until the action ends.
class GuardAfterRemoval : public ::testing::TestWithParam<const char*> {};

TEST_P(GuardAfterRemoval, ActionStopsAndTheScreenIsFreedAfterIt) {
    const std::string how = GetParam();
    nuv::test::FakeClock clock;
    UiHarness ui;
    ui.show(probe("qml/Home.qml"));
    auto* send = probe("qml/Send.qml").release();
    ui.navigator.push(std::unique_ptr<ProbeScreen>(send));
    // QPointer turns null when the object is deleted, so the test can see the moment of deletion
    // without keeping the screen alive.
    QPointer<ProbeScreen> watch(send);
    auto outcome = std::make_shared<std::string>();
    // The action runs up to its sleep before this call returns. Its task is dropped, but the
    // coroutine goes on by itself once the clock moves.
    send->stepThenTouch(clock, outcome);

    if (how == "pop") ui.navigator.pop();
    if (how == "reset") ui.show(probe("qml/Unlock.qml"));
    if (how == "replace") ui.navigator.replace(probe("qml/Other.qml"));
    // Gives a deferred deletion the chance to run, which would show up in the next line if the
    // guard did not hold the screen.
    spinFor(20ms);
    ASSERT_TRUE(watch) << "deleted while its action was suspended";
    EXPECT_FALSE(watch->guard().shown());
    EXPECT_EQ(watch->removedCalls, 1);

    // Wakes the action, which finds its guard false, writes "gone" and ends, releasing the guard.
    clock.advance(1s);
    EXPECT_EQ(*outcome, "gone");
    EXPECT_EQ(watch->touched, 0);
    // The screen is freed from the event loop and not within advance(), so the test spins before
    // looking.
    spinFor(20ms);
    EXPECT_FALSE(watch) << "kept after its last action ended";
}

// These strings must match the comparisons in the test body. An unknown one would remove nothing.
INSTANTIATE_TEST_SUITE_P(Ways, GuardAfterRemoval, ::testing::Values("pop", "reset", "replace"));

TEST(Navigator, CoveredScreenIsStillShownAndItsActionGoesOn) {
    nuv::test::FakeClock clock;
    UiHarness ui;
    auto* home = ui.show(probe("qml/Home.qml"));
    auto outcome = std::make_shared<std::string>();
    home->stepThenTouch(clock, outcome);
    // Covering is not removal: Home stays on the stack, so its guard remains true and the action
    // finishes normally.
    ui.navigator.push(probe("qml/Send.qml"));
    clock.advance(1s);
    EXPECT_EQ(*outcome, "touched");
}

TEST(Navigator, TeardownWithASuspendedActionLeavesASafeGuard) {
    nuv::test::FakeClock clock;
    auto outcome = std::make_shared<std::string>();
    // The clock, the outcome and this pointer are declared outside the block, so they outlive the
    // harness and the suspended action can still wake up.
    QPointer<ProbeScreen> watch;
    {
        UiHarness ui;
        auto* home = ui.show(probe("qml/Home.qml"));
        watch = home;
        home->stepThenTouch(clock, outcome);
    }
    // Unlike a pop, destroying the harness deletes the screen even though an action is suspended.
    EXPECT_FALSE(watch);
    // The action resumes with its screen already deleted. The guard must answer false without
    // touching it, and the coroutine then returns before using any member.
    clock.advance(1s);
    EXPECT_EQ(*outcome, "gone");
}

TEST(ScreenState, MessagesAndFrameCallbacksStopWhenTheScreenIsGone) {
    UiHarness ui;
    ui.show(probe("qml/Home.qml"));
    auto* send = probe("qml/Send.qml").release();
    ui.navigator.push(std::unique_ptr<ProbeScreen>(send));
    int frames = 0;
    // A callback is good for one frame, so it has to be registered again further down for the
    // second check.
    send->afterNextFrame([&] { ++frames; });
    send->showMessage("before");
    ui.frames.frame();
    EXPECT_EQ(frames, 1);

    // Registered while the screen is still shown and cancelled by the pop, so the next frame
    // leaves the count at 1.
    send->afterNextFrame([&] { ++frames; });
    ui.navigator.pop();
    send->showMessage("after");
    ui.frames.frame();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(ui.messenger.messages, QStringList{"before"});
}

}  // namespace navigator_test
