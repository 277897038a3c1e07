// The live action dialogs as dialogs over a screen, and the action path's
// prompts over the wallet's authentication, the dialog host and the
// navigator: what each hands back, and that the dialogs end only as they may.

#include "ui/predictions/action_dialogs.h"
#include "ui/predictions/action_prompts.h"

#include "nuv/nuv.h"
#include "support/fake_rpc_client.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/screen_state.h"
#include "unit/predictions/records_fixture.h"

#include <gtest/gtest.h>

namespace action_prompts_test {

namespace {

using namespace nuv;
using namespace std::chrono_literals;
using Side = predictions::Phase6bCallFactory::Side;

// Runs the prompts of the action path as coroutines over a fake screen and plays the user's part.
// The answer() helper starts a prompt, waits for its dialog, passes it to the test's callback and
// spins until the coroutine has delivered a result. Each callback tries a refused input first
// where the dialog has one, so the tests cover both what keeps a dialog open and what it hands
// back. This unit, 10^18, is the scale of the amounts.
const predictions::BigInt kUnit("1000000000000000000");

class ActionPromptsTest : public ::testing::Test {
protected:
    // A screen must be on display first, because the prompts are bound to it.
    ActionPromptsTest() {
        ui::ScreenState* screen = ui.show(std::make_unique<ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
        prompts_ = std::make_unique<ui::Phase6bWorkspaceActionPrompts>(wallet.context, *screen);
    }

    // Starts the prompt, lets its dialog open, answers it, and gives the result.
    template <typename T, typename D>
    T answer(QCoro::Task<T> task, const std::function<void(D&)>& act) {
        // For prompts that give an optional, the outer optional says that the task finished and
        // the inner one what the user answered.
        std::optional<T> result;
        // Captures nothing: parameters live in the coroutine frame, while captures would belong to
        // the lambda object. The result is taken by reference, so it is declared before the
        // running task.
        auto wrapper = [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<> { out = co_await std::move(t); };
        auto running = wrapper(std::move(task), result);
        test::spinFor(5ms);
        D* dialog = ui.topDialogAs<D>();
        // Not an assertion, since those cannot leave a function that returns a value; hence the
        // test for null below.
        EXPECT_NE(dialog, nullptr);
        if (dialog) act(*dialog);
        // Waits at most 50 rounds of 2 ms and stops as soon as there is a result.
        for (int i = 0; i < 50 && !result; ++i) test::spinFor(2ms);
        EXPECT_TRUE(result.has_value());
        // The fallback lets the test go on after the failure above has been recorded.
        return result.value_or(T{});
    }

    test::UiHarness ui;
    test::WalletContext wallet;
    std::unique_ptr<ui::Phase6bWorkspaceActionPrompts> prompts_;
    ui::Phase6bWorkspaceActionPrompts& prompts() { return *prompts_; }
    // The order of these members matters: api is built from rpc, and factory from api.
    test::FakeRpcClient rpc;
    const Nuv api{rpc};
    const predictions::Phase6bCallFactory factory{api};
};

TEST_F(ActionPromptsTest, TheAmountDialogHandsOverBaseUnitsOrNothing) {
    workspace::Phase6bStakeAmountDialog request{kUnit / 2, kUnit, "Stake NUVT", std::nullopt};
    // Spelled out as std::function because D cannot be deduced from a bare lambda.
    std::function<void(ui::StakeAmountDialog&)> typeAndReview = [](ui::StakeAmountDialog& d) {
        EXPECT_TRUE(d.isDismissible());
        // The dialog opens with a suggestion that is itself below the minimum of 0.5.
        EXPECT_EQ(d.text(), "0.01");
        d.review();  // below the minimum: stays open with the rejection
        EXPECT_EQ(d.error(), "Amount: Minimum stake is 0.5 NUVT.");
        d.setText(QStringLiteral("1.25"));
        d.review();
    };
    // 1.25 units are 5/4 of 10^18. Multiplying first keeps the integer arithmetic exact.
    EXPECT_EQ(answer(prompts().askAmount(request), typeAndReview), std::optional<predictions::BigInt>(kUnit * 5 / 4));

    std::function<void(ui::StakeAmountDialog&)> dismiss = [this](ui::StakeAmountDialog& d) {
        ui.presenter.dismissByUser(d);
    };
    EXPECT_EQ(answer(prompts().askAmount(request), dismiss), std::optional<predictions::BigInt>());
}

TEST_F(ActionPromptsTest, TheReviewDialogConfirmsOnlyWhenValid) {
    workspace::Phase6bLiveCallConfirmationDialog request{factory.stake(1, Side::yes, kUnit), test::kSigner, "Main",
                                                         predictions::BigInt(1)};
    std::function<void(ui::LiveCallConfirmationDialog&)> confirm = [](ui::LiveCallConfirmationDialog& d) {
        EXPECT_FALSE(d.isDismissible());
        EXPECT_EQ(d.rows().size(), 9);
        // An early confirm must leave the dialog open; otherwise the ticked confirm below would
        // have nothing to act on.
        d.confirm();  // not ticked yet: nothing happens
        d.setReviewed(true);
        EXPECT_TRUE(d.valid());
        d.confirm();
    };
    EXPECT_TRUE(answer(prompts().review(request), confirm));

    std::function<void(ui::LiveCallConfirmationDialog&)> cancel = [](ui::LiveCallConfirmationDialog& d) { d.cancel(); };
    EXPECT_FALSE(answer(prompts().review(request), cancel));
}

TEST_F(ActionPromptsTest, TheSettlementDialogHandsOverItsChoice) {
    using Outcome = predictions::Phase6bCallFactory::Outcome;
    using Choice = std::optional<workspace::Phase6bSettlementChoice>;
    std::function<void(ui::SettlementDialog&)> choose = [](ui::SettlementDialog& d) {
        EXPECT_FALSE(d.isDismissible());
        EXPECT_EQ(d.title(), "Administrative final outcome");
        d.chooseOutcome(3);
        // -1 must not undo the choice of 3, which comes back as cancelled.
        d.chooseOutcome(-1);  // cleared: ignored
        d.review();           // no evidence: stays open
        EXPECT_EQ(d.error(), "This field is required.");
        // The surrounding spaces are trimmed before the evidence is handed over.
        d.setEvidenceText(QStringLiteral(" ipfs://bafy-report "));
        d.review();
    };
    const Choice chosen = answer(prompts().askSettlement(true), choose);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->outcome, Outcome::cancelled);
    EXPECT_EQ(chosen->evidence, "ipfs://bafy-report");

    std::function<void(ui::SettlementDialog&)> cancel = [](ui::SettlementDialog& d) { d.cancel(); };
    // Cancelling gives an empty choice, not a default outcome.
    EXPECT_FALSE(answer(prompts().askSettlement(false), cancel));
}

TEST_F(ActionPromptsTest, AuthenticationAndTheReceipt) {
    const auto open = [] { return std::make_shared<platform::PromptDismissal>(); };
    // One refusal is scripted; the second call has no scripted result and is expected to pass.
    wallet.auth.results = {ui::AuthResult{false, std::nullopt}};
    EXPECT_FALSE(test::runTask(
        prompts().authenticate("Authenticate to sign live AiPredictions.claim_prediction_market_payout", open())));
    EXPECT_TRUE(test::runTask(prompts().authenticate("again", open())));
    // The path's dismissal reaches the wallet's prompt: dismissed, it asks nothing.
    const auto dismissed = open();
    // Dismissed before the call, so the prompt must give up at once. The reasons below confirm it:
    // two entries for three calls.
    dismissed->dismiss();
    EXPECT_FALSE(test::runTask(prompts().authenticate("dismissed", dismissed)));
    EXPECT_EQ(wallet.auth.reasons,
              (QStringList{"Authenticate to sign live AiPredictions.claim_prediction_market_payout", "again"}));

    // The task is held and not awaited: the check is that the page comes up.
    auto receipt = prompts().openReceipt(test::recordIn(predictions::TransactionLifecycleState::failed), std::nullopt);
    test::spinFor(5ms);
    EXPECT_EQ(ui.view.pages.back(), "qml/predictions/ReceiptPage.qml");
}

}  // namespace

}  // namespace action_prompts_test
