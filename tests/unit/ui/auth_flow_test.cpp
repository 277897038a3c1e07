/*
 * Drives the wallet's authentication flow against a fake device service, an in-memory store and a
 * fake presenter. A request tries device authentication when the stored switch and the device
 * allow it, and otherwise opens a PIN prompt whose answer is checked against the key store. The
 * tests start a flow without waiting for it, spin the event loop so that it reaches its dialog,
 * answer the dialog, then spin again before reading the result. Failed attempts and lockouts are
 * kept in the store, so the tests look there to see whether a PIN was really checked. Changing the
 * PIN follows the same pattern, but its dialog stays open on failure.
 */
#include "platform/iso_time.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/auth_flow.h"
#include "ui/dialogs/change_pin_dialog.h"
#include "ui/dialogs/pin_prompt_dialog.h"
#include "ui/screen_state.h"
#include "unit/ui/ui_test_helpers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace auth_flow_test {

namespace {

using namespace std::chrono_literals;
using nuv::test::spinFor;
using nuv::test::started;
using nuv::ui::AuthResult;
using nuv::ui::detail::ChangePinDialog;
using nuv::ui::detail::PinPromptDialog;

constexpr const char* kPin = "123456";

// Every test starts with kPin set up and a startup page on the stack. The flow is also installed
// as the context's auth, so code that goes through the context meets the same object.
class AuthFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        nuv::test::runTask(wallet.keyStore.setupPin(kPin));
        wallet.context.auth = &flow;
        screen = ui.show(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    }

    // Starts the request and returns at once. The result can be read only after the event loop has
    // run and done() is true.
    std::shared_ptr<nuv::test::Started<AuthResult>> authenticate() {
        return started(flow.authenticateWalletForSensitiveAction(*screen, QStringLiteral("Authenticate to send NUVT")));
    }

    // Gives nullopt for an absent key, so that a counter never written can be told from one
    // holding "0".
    std::optional<std::string> stored(const std::string& key) const {
        const auto& values = wallet.store.values();
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    // Built from wallet.context, so it must stay declared after wallet.
    nuv::ui::WalletAuthFlow flow{wallet.context};
    // Not owned here: the pointer comes from ui.show() in SetUp.
    nuv::ui::ScreenState* screen = nullptr;
};

TEST_F(AuthFlowTest, DeviceAuthenticationFirstWhenTheSwitchIsOnAndTheDeviceAllowsIt) {
    wallet.deviceAuth.supported = true;
    wallet.deviceAuth.promptResult = true;
    auto result = authenticate();
    spinFor(10ms);
    ASSERT_TRUE(result->done());
    EXPECT_TRUE(result->value->ok);
    // Device authentication yields no PIN, so a caller must not expect one just because ok is
    // true.
    EXPECT_FALSE(result->value->pin.has_value());
    EXPECT_EQ(wallet.deviceAuth.prompts, QStringList{"Authenticate to send NUVT"});
    EXPECT_EQ(ui.presenter.presented.size(), 0u);
}

// Every way the device step can fail ends at the PIN prompt, which then
// authenticates with the PIN and hands it back.
TEST_F(AuthFlowTest, DeviceFailuresFallBackToThePinPrompt) {
    struct Case {
        const char* name;
        bool switchOff, supported, promptResult, fail;
        // How many device prompts the fake should have recorded in this case.
        int prompts;
    };
    // The switch being off skips the device although it would have agreed, so no prompt is
    // recorded. A refusal is the only case with one recorded prompt. The throwing service and the
    // incapable device record none, and the exception must not escape from the flow.
    for (const Case c : {Case{"switch off on a capable device", true, true, true, false, 0},
                         Case{"prompt refused", false, true, false, false, 1},
                         Case{"service throws", false, true, true, true, 0},
                         Case{"nothing available", false, false, true, false, 0}}) {
        SCOPED_TRACE(c.name);
        wallet.store.seed("biometrics_enabled", c.switchOff ? "false" : "true");
        wallet.deviceAuth.supported = c.supported;
        wallet.deviceAuth.promptResult = c.promptResult;
        wallet.deviceAuth.fail = c.fail;
        // The fixture is shared by all the cases, so prompts from the previous one have to be
        // cleared for the count to hold.
        wallet.deviceAuth.prompts.clear();

        auto result = authenticate();
        spinFor(10ms);
        auto* prompt = ui.topDialogAs<PinPromptDialog>();
        ASSERT_NE(prompt, nullptr);
        // A tap outside may close this prompt, unlike the change PIN dialog.
        EXPECT_TRUE(prompt->isDismissible());
        EXPECT_EQ(wallet.deviceAuth.prompts.size(), qsizetype(c.prompts));
        // Surrounding spaces are dropped before the check and before the PIN is handed back: "
        // 123456 " comes back as "123456".
        prompt->submit(QStringLiteral("  123456 "));
        spinFor(10ms);
        ASSERT_TRUE(result->done());
        EXPECT_TRUE(result->value->ok);
        EXPECT_EQ(result->value->pin, std::optional<std::string>(kPin));
        EXPECT_TRUE(ui.messenger.messages.isEmpty());
    }
}

TEST_F(AuthFlowTest, CancelOrATapOutsideRecordsNothing) {
    // With the switch off the flow goes straight to the PIN prompt, which is what the tests below
    // rely on too.
    wallet.store.seed("biometrics_enabled", "false");
    for (const bool tapOutside : {false, true}) {
        auto result = authenticate();
        spinFor(10ms);
        auto* prompt = ui.topDialogAs<PinPromptDialog>();
        ASSERT_NE(prompt, nullptr);
        if (tapOutside) {
            ui.presenter.dismissByUser(*prompt);
        } else {
            prompt->cancel();
        }
        spinFor(10ms);
        ASSERT_TRUE(result->done());
        EXPECT_FALSE(result->value->ok);
        EXPECT_FALSE(result->value->pin.has_value());
    }
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
    // The counter is absent, not zero: closing the prompt never reached the PIN check.
    EXPECT_EQ(stored("failed_pin_attempts"), std::nullopt);
    EXPECT_TRUE(ui.presenter.takenAway.isEmpty()) << "the user closed it: the keys after it are theirs";
}

// The asking side ends the prompt: the open PIN prompt is taken away (with
// the keys typed for it) without an answer, a PIN typed just before is not
// checked, and once dismissed no prompt opens at all (the device is not
// asked either).
TEST_F(AuthFlowTest, ADismissalByTheAskingSideClosesThePromptAndChecksNothing) {
    wallet.store.seed("biometrics_enabled", "false");
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a wrong PIN typed just before" : "open");
        // A dismissal stays dismissed, as the last part of this test shows, so each round needs a
        // new one.
        auto dismissal = std::make_shared<nuv::platform::PromptDismissal>();
        auto result = started(
            flow.authenticateWalletForSensitiveAction(*screen, QStringLiteral("Authenticate to sign"), dismissal));
        spinFor(10ms);
        auto* prompt = ui.topDialogAs<PinPromptDialog>();
        ASSERT_NE(prompt, nullptr);
        // There is no spin between submit() and dismiss(), so the flow has not yet resumed to
        // check the PIN. With a spin here the wrong PIN would be counted as a failed attempt.
        if (typed) prompt->submit(QStringLiteral("000000"));
        dismissal->dismiss();
        // Checked before the event loop runs: dismiss() has to close the prompt at once.
        EXPECT_EQ(ui.topDialog(), nullptr);
        // The list is not cleared between rounds, so the single entry comes from the first round
        // and the second must add none.
        EXPECT_EQ(ui.presenter.takenAway, QStringList{"qml/dialogs/PinPromptDialog.qml"})
            << "the open one taken away; one answered just before was not open any more";
        spinFor(10ms);
        ASSERT_TRUE(result->done());
        EXPECT_FALSE(result->value->ok);
        EXPECT_FALSE(result->value->pin.has_value());
    }
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
    EXPECT_EQ(stored("failed_pin_attempts"), std::nullopt);

    // The device is made available again, so that the missing device prompt below can only be due
    // to the dismissal.
    wallet.store.seed("biometrics_enabled", "true");
    wallet.deviceAuth.supported = true;
    // The earlier rounds have already presented prompts, so the test compares with this count and
    // not with zero.
    const std::size_t presented = ui.presenter.presented.size();
    auto dismissed = std::make_shared<nuv::platform::PromptDismissal>();
    dismissed->dismiss();
    auto result = started(flow.authenticateWalletForSensitiveAction(*screen, QStringLiteral("late"), dismissed));
    spinFor(10ms);
    ASSERT_TRUE(result->done());
    EXPECT_FALSE(result->value->ok);
    EXPECT_EQ(ui.presenter.presented.size(), presented);
    EXPECT_TRUE(wallet.deviceAuth.prompts.isEmpty());
}

TEST_F(AuthFlowTest, OkWithAnEmptyFieldCountsAsAFailedAttempt) {
    wallet.store.seed("biometrics_enabled", "false");
    auto result = authenticate();
    spinFor(10ms);
    // An empty PIN is an answer, unlike cancel(): it is checked, fails and raises the counter to
    // 1.
    ui.topDialogAs<PinPromptDialog>()->submit(QString());
    spinFor(10ms);
    ASSERT_TRUE(result->done());
    EXPECT_FALSE(result->value->ok);
    EXPECT_EQ(ui.messenger.messages, QStringList{"Invalid PIN"});
    EXPECT_EQ(stored("failed_pin_attempts"), std::optional<std::string>("1"));
}

TEST_F(AuthFlowTest, APinDuringALockoutShowsTheSecondsLeftPlusOne) {
    wallet.store.seed("biometrics_enabled", "false");
    // The lock end is stored as UTC text relative to the fake clock. 29.2 seconds are left, which
    // is 29 whole seconds, plus one makes the 30 in the message.
    wallet.store.seed("pin_locked_until", nuv::platform::formatUtcIso(wallet.clock.now() + 29'200ms));
    auto result = authenticate();
    spinFor(10ms);
    ui.topDialogAs<PinPromptDialog>()->submit(QString::fromLatin1(kPin));  // right, but locked out
    spinFor(10ms);
    ASSERT_TRUE(result->done());
    EXPECT_FALSE(result->value->ok);
    EXPECT_EQ(ui.messenger.messages, QStringList{"Too many failed attempts. Try again in 30 seconds."});
}

TEST(PinRefusedMessageTest, WholeSecondsLeftPlusOne) {
    using std::chrono::microseconds;
    // Zero time left means no lockout, so the message speaks of a wrong PIN. Any time above zero
    // is cut to whole seconds and raised by one: 1 microsecond gives 0 + 1 = 1, and exactly 30
    // seconds gives 31.
    EXPECT_EQ(nuv::ui::pinRefusedMessage(microseconds(0)), "Invalid PIN");
    EXPECT_EQ(nuv::ui::pinRefusedMessage(29'200'000us), "Too many failed attempts. Try again in 30 seconds.");
    EXPECT_EQ(nuv::ui::pinRefusedMessage(30s), "Too many failed attempts. Try again in 31 seconds.");
    EXPECT_EQ(nuv::ui::pinRefusedMessage(1us), "Too many failed attempts. Try again in 1 seconds.");
}

TEST_F(AuthFlowTest, TheScreenLeavingEndsThePromptWithNoResult) {
    wallet.store.seed("biometrics_enabled", "false");
    auto result = authenticate();
    spinFor(10ms);
    ASSERT_NE(ui.topDialogAs<PinPromptDialog>(), nullptr);
    // Replaces the whole stack, so the screen that owns the prompt leaves while the flow is still
    // waiting for an answer.
    ui.navigator.resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    spinFor(10ms);
    ASSERT_TRUE(result->done());
    EXPECT_FALSE(result->value->ok);
    EXPECT_EQ(ui.topDialog(), nullptr);
    // A prompt that ends with its screen must not count as a failed attempt.
    EXPECT_EQ(stored("failed_pin_attempts"), std::nullopt);
}

TEST_F(AuthFlowTest, DeviceLoginSwitchIsOnUnlessStoredExactlyFalse) {
    // The comparison is exact and case sensitive, so "FALSE" and an empty value leave the switch
    // on, as does an absent key.
    for (const auto& [value, on] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {std::nullopt, true}, {"true", true}, {"false", false}, {"FALSE", true}, {"", true}}) {
        if (value) {
            wallet.store.seed("biometrics_enabled", *value);
        } else {
            nuv::test::runTask(wallet.store.remove("biometrics_enabled"));
        }
        EXPECT_EQ(nuv::test::runTask(flow.isBiometricLoginEnabled()), on) << value.value_or("(absent)");
    }
    nuv::test::runTask(flow.setBiometricLoginEnabled(false));
    EXPECT_EQ(stored("biometrics_enabled"), std::optional<std::string>("false"));
    nuv::test::runTask(flow.setBiometricLoginEnabled(true));
    EXPECT_EQ(stored("biometrics_enabled"), std::optional<std::string>("true"));
}

TEST_F(AuthFlowTest, ChangePinDialogShowsItsFailuresInsideAndStaysOpen) {
    auto result = started(flow.showChangePinDialog(*screen));
    spinFor(10ms);
    auto* dialog = ui.topDialogAs<ChangePinDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isDismissible());

    struct Case {
        const char* current;
        const char* next;
        const char* confirm;
        const char* error;
        const char* failedAttempts;
    };
    // The order matters because the counter carries over. Entries that do not match are refused
    // before the current PIN is checked, so nothing is stored. The wrong current PIN then sets the
    // counter to 1. In the last case the current PIN is right but the new one has five digits, and
    // the counter stays at 1 because the change failed.
    for (const Case c : {Case{kPin, "654321", "654320", "New PIN entries do not match.", nullptr},
                         Case{"000000", "654321", "654321", "Current PIN is incorrect or temporarily locked.", "1"},
                         Case{kPin, "12345", "12345", "Invalid argument(s): PIN must contain 6 to 12 digits.", "1"}}) {
        SCOPED_TRACE(c.error);
        dialog->change(c.current, c.next, c.confirm);
        spinFor(10ms);
        EXPECT_EQ(dialog->error(), c.error);
        // The dialog must leave its busy state after a failure, or the user could not try again.
        EXPECT_FALSE(dialog->busy());
        EXPECT_EQ(ui.topDialog(), dialog);
        EXPECT_EQ(stored("failed_pin_attempts"), c.failedAttempts ? std::optional<std::string>(c.failedAttempts)
                                                                  : std::nullopt);
    }
    EXPECT_FALSE(result->done());

    // Eight digits lie within the allowed 6 to 12. The same dialog accepts this after three
    // failures, and only now does the flow end.
    dialog->change(kPin, "24681357", "24681357");
    spinFor(10ms);
    ASSERT_TRUE(result->done());
    EXPECT_TRUE(*result->value);
    EXPECT_TRUE(nuv::test::runTask(wallet.keyStore.verifyPin("24681357")));
}

TEST_F(AuthFlowTest, ChangePinDialogCancelledReturnsFalse) {
    auto result = started(flow.showChangePinDialog(*screen));
    spinFor(10ms);
    ui.topDialogAs<ChangePinDialog>()->cancel();
    spinFor(10ms);
    ASSERT_TRUE(result->done());
    EXPECT_FALSE(*result->value);
    // Cancelling leaves the old PIN in force.
    EXPECT_TRUE(nuv::test::runTask(wallet.keyStore.verifyPin(kPin)));
}

}  // namespace

}  // namespace auth_flow_test
