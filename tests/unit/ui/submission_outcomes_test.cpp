// The outcome of a live submission whose screen could not tell it, told once
// by the screen the user sees next, over the real navigator and key store.

#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/predictions/submission_outcomes.h"
#include "ui/screens/pin_unlock_screen.h"
#include "unit/predictions/records_fixture.h"

#include <gtest/gtest.h>

namespace submission_outcomes_test {

namespace {

using namespace std::chrono_literals;
using nuv::predictions::TransactionLifecycleState;
using nuv::test::spinFor;
using nuv::ui::ScreenState;
using nuv::workspace::Phase6bSubmissionOutcome;

const std::string kCall = "AiPredictions.stake_on_prediction_outcome_side";

class SubmissionOutcomesTest : public ::testing::Test {
protected:
    SubmissionOutcomesTest() { ui.show(std::make_unique<ScreenState>(QStringLiteral("test/Home.qml"))); }
    void TearDown() override { EXPECT_TRUE(ui.finishScreens()); }

    // The runner let go while the screen that ran it was gone.
    void endUnseen(TransactionLifecycleState state) {
        live().begin(kCall);
        live().finish(Phase6bSubmissionOutcome{kCall, nuv::test::recordIn(state), std::nullopt}, false);
    }
    nuv::workspace::Phase6bLiveSubmission& live() { return wallet.context.liveSubmission; }

    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    nuv::ui::SubmissionOutcomeTeller teller{wallet.context, ui.navigator};
};

TEST_F(SubmissionOutcomesTest, TheScreenShownTellsTheOutcomeOnce) {
    endUnseen(TransactionLifecycleState::unknownNeedsVerification);
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages,
              QStringList{QString::fromStdString(
                  "Live transaction " + kCall +
                  ": Unknown \u2014 needs verification. Do not resubmit until it is verified against the chain: use "
                  "Verify in the AI Predictions Diagnostics tab.")});
    EXPECT_FALSE(live().inView());
    ui.navigator.push(std::make_unique<ScreenState>(QStringLiteral("test/Other.qml")));
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages.size(), 1) << "told once";
}

// The wallet locked itself while the stake ran: nothing is told to the locked
// wallet nor on its unlock screen; the screen the unlock opens tells it.
TEST_F(SubmissionOutcomesTest, AnOutcomeThatEndedWhileLockedIsToldAfterTheUnlock) {
    nuv::test::runTask(wallet.keyStore.setupPin("246810"));
    wallet.keyStore.lock();
    endUnseen(TransactionLifecycleState::succeeded);
    spinFor(5ms);
    EXPECT_TRUE(ui.messenger.messages.isEmpty()) << "locked, whatever screen is on top";
    ui.show(std::make_unique<nuv::ui::PinUnlockScreen>(wallet.context, nullptr));
    spinFor(5ms);
    EXPECT_TRUE(ui.messenger.messages.isEmpty()) << "locked";

    ASSERT_TRUE(nuv::test::runTask(wallet.keyStore.unlockWithPin("246810")));
    spinFor(5ms);
    EXPECT_TRUE(ui.messenger.messages.isEmpty()) << "not on the unlock screen, which is about to go";

    ui.navigator.replace(std::make_unique<ScreenState>(QStringLiteral("test/Home.qml")));
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages,
              QStringList{QString::fromStdString("Live transaction " + kCall + ": Succeeded and finalized.")});
    EXPECT_FALSE(live().waitingOutcome());
}

// An outcome one teller holds is no one else's; dropped untold, it waits for
// the next screen again.
TEST_F(SubmissionOutcomesTest, AClaimDroppedUntoldIsToldByTheNextScreen) {
    live().begin(kCall);
    {
        nuv::workspace::Phase6bOutcomeClaim claim = live().finish(
            Phase6bSubmissionOutcome{kCall, std::nullopt, std::string("The node refused it.")}, true);
        ASSERT_TRUE(claim);
        spinFor(5ms);
        EXPECT_TRUE(ui.messenger.messages.isEmpty()) << "its own screen tells it";
    }
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages,
              QStringList{QString::fromStdString("Live transaction " + kCall + ": The node refused it.")});
}

}  // namespace

}  // namespace submission_outcomes_test
