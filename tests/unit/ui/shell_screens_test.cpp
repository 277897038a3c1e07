// The first route (splash decider, first-run splash, gate), the PIN screens
// and the lifecycle lock, over the real navigator and key store with fakes
// around them and stand-ins for the home and add-account screens.

#include "platform/iso_time.h"
#include "support/fake_rpc_client.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "support/wallet_context.h"
#include "ui/auth_flow.h"
#include "ui/lifecycle_lock.h"
#include "ui/screens/first_run_splash_screen.h"
#include "ui/screens/gate_screen.h"
#include "ui/screens/pin_setup_screen.h"
#include "ui/screens/pin_unlock_screen.h"
#include "ui/screens/splash_decider.h"
#include "unit/ui/ui_test_helpers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace shell_screens_test {

namespace {

using namespace std::chrono_literals;
using nuv::platform::AppLifecycleEvent;
using nuv::test::spinFor;
using nuv::ui::ScreenState;

// Six digits is the shortest length the setup accepts, so this PIN gets past both the screen's
// check and the key store's.
constexpr const char* kPin = "123456";
const QString kSplashPage = QStringLiteral("qml/screens/FirstRunSplashPage.qml");
const QString kDeciderPage = QStringLiteral("qml/screens/SplashDeciderPage.qml");
const QString kSetupPage = QStringLiteral("qml/screens/PinSetupPage.qml");
const QString kUnlockPage = QStringLiteral("qml/screens/PinUnlockPage.qml");
const QString kHomePage = QStringLiteral("test/Home.qml");
const QString kAddAccountPage = QStringLiteral("test/AddAccount.qml");

// Holds a real navigator and wallet context whose screen builders the constructor fills in. A test
// seeds the store, calls start(), lets the event loop turn and then reads the page list, the store
// and the counters.
class ShellTest : public ::testing::Test {
protected:
    // The body runs once all members exist, which is why it can point the context at flow,
    // declared further down. The builders run later, when a screen is needed, so they capture by
    // reference and see whatever the test has set by then.
    ShellTest() {
        auto& context = wallet.context;
        context.auth = &flow;
        context.screens.pinSetup = [&context] { return std::make_unique<nuv::ui::PinSetupScreen>(context); };
        context.screens.pinUnlock = [&context](nuv::ui::ScreenBuilder onUnlocked) {
            return std::make_unique<nuv::ui::PinUnlockScreen>(context, std::move(onUnlocked));
        };
        // The count tells apart a home built once from one built by both the gate and the unlock
        // screen, which the page list alone would not show.
        context.screens.home = [this] {
            ++homesBuilt;
            return std::make_unique<ScreenState>(kHomePage);
        };
        // Keeps the builder that PIN setup hands over, so that a test can call it in place of a
        // user who finishes adding an account.
        context.screens.addAccount = [this](nuv::ui::ScreenBuilder onAdded) {
            onAccountAdded = std::move(onAdded);
            return std::make_unique<ScreenState>(kAddAccountPage);
        };
        // Runs when the wallet makes its provider; the inner function runs for each client it
        // opens. Since nodeDown is read at that moment, a test may set it after construction.
        wallet.connectionFactory = [this] {
            return std::make_unique<nuv::wallet::NuvWalletProvider>("wss://127.0.0.1:9944/", [this](const QUrl&) {
                // Counted before the node is declared down, so a failed attempt counts as well.
                ++connections;
                if (nodeDown) throw nuv::StateError("The node is down.");
                auto rpc = std::make_unique<nuv::test::FakeRpcClient>();
                // An empty object is enough of a health reply for the connection to count as up.
                rpc->scriptAlways("system_health",
                                  [](const nuv::rpc::Json&) { return nuv::test::FakeReply::result(nuv::rpc::Json::object()); });
                return std::unique_ptr<nuv::rpc::RpcClient>(std::move(rpc));
            });
        };
    }

    // Leaves the key store unlocked, so tests that need it locked call lockKeyStore() afterwards.
    void setUpPin() { nuv::test::runTask(wallet.keyStore.setupPin(kPin)); }
    void lockKeyStore() { wallet.keyStore.lock(); }

    // The decider as the first screen, as the program starts.
    nuv::ui::SplashDecider* start() {
        // The short spin lets the flag read and the navigation that follows it finish, so callers
        // can check the resulting page straight away.
        auto* decider = ui.show(std::make_unique<nuv::ui::SplashDecider>(wallet.context));
        spinFor(5ms);
        return decider;
    }

    // An absent key gives nullopt and a key holding empty text gives "", a difference the splash
    // flag tests depend on.
    std::optional<std::string> stored(const std::string& key) const {
        const auto& values = wallet.store.values();
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    // Gives null when the top screen is of another type, so a test that expects a certain screen
    // can assert on the pointer before using it.
    template <typename S>
    S* top() const {
        return qobject_cast<S*>(ui.navigator.top());
    }

    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    // Takes wallet.context by its initialiser, so it has to stay declared after wallet.
    nuv::ui::WalletAuthFlow flow{wallet.context};
    // Empty until the add-account screen has been built, which makes it a sign that setup went
    // that way.
    nuv::ui::ScreenBuilder onAccountAdded;
    int homesBuilt = 0;
    int connections = 0;
    bool nodeDown = false;
};

// --- Splash decider and first-run splash -----------------------------------

TEST_F(ShellTest, SplashShowsUnlessTheFlagIsExactlyTrue) {
    // Near misses of the stored value: other case, another word, empty text and no key. Each must
    // still lead to the splash.
    for (const std::optional<std::string>& value : {std::optional<std::string>("TRUE"), std::optional<std::string>("yes"),
                                                   std::optional<std::string>(""), std::optional<std::string>()}) {
        SCOPED_TRACE(value.value_or("(absent)"));
        if (value) {
            wallet.store.seed("has_seen_splash", *value);
        } else {
            // Seeding cannot express an absent key, and the pass before left "" under it, so the
            // key is removed.
            nuv::test::runTask(wallet.store.remove("has_seen_splash"));
        }
        start();
        EXPECT_EQ(ui.view.pages, QStringList{kSplashPage});
        ui.navigator.resetTo(std::make_unique<ScreenState>(kHomePage));  // close it before its time
        // The closed splash may still be waiting on the clock. Moving past its three seconds here
        // ends that wait within its own pass and not during the next one.
        wallet.clock.advance(3s);
        spinFor(5ms);
    }
    wallet.store.seed("has_seen_splash", "true");
    start();
    EXPECT_EQ(ui.view.pages, QStringList{kSetupPage});
}

TEST_F(ShellTest, DeciderShowsItsProgressPageUntilTheFlagIsRead) {
    // Shown without start(), because the checks below look at the state before the event loop has
    // turned. They read the log, which keeps replaced pages, while the page list holds just the
    // current ones.
    auto* decider = ui.show(std::make_unique<nuv::ui::SplashDecider>(wallet.context));
    // The in-memory store answers at once; the page it started on is the decider's.
    EXPECT_EQ(ui.view.log.first(), "replaceAll " + kDeciderPage);
    EXPECT_FALSE(decider->loading());
    EXPECT_TRUE(decider->showSplash());
    // Lets the splash finish its wait before the fixture is torn down.
    wallet.clock.advance(3s);
    spinFor(5ms);
}

TEST_F(ShellTest, SplashStoresTheFlagOnlyAfterTheFullThreeSeconds) {
    start();
    // One millisecond short of the limit: 2999 ms leaves the flag unset, and the 1 ms added below
    // makes exactly 3000 ms, which stores it.
    wallet.clock.advance(2999ms);
    spinFor(5ms);
    EXPECT_EQ(stored("has_seen_splash"), std::nullopt);
    EXPECT_EQ(ui.view.pages, QStringList{kSplashPage});

    wallet.clock.advance(1ms);
    spinFor(5ms);
    EXPECT_EQ(stored("has_seen_splash"), std::optional<std::string>("true"));
    EXPECT_EQ(ui.view.pages, QStringList{kSetupPage});  // the gate, in the same route
    EXPECT_EQ(ui.navigator.depth(), 1);
}

TEST_F(ShellTest, ClosingDuringTheSplashLeavesTheFlagUnset) {
    start();
    wallet.clock.advance(2s);
    ui.navigator.resetTo(std::make_unique<ScreenState>(kHomePage));  // the window closes
    // 2 s + 2 s = 4 s is past the three-second limit, so a splash that outlived its screen would
    // have stored the flag by now.
    wallet.clock.advance(2s);
    spinFor(5ms);
    EXPECT_EQ(stored("has_seen_splash"), std::nullopt);
}

// --- Gate ------------------------------------------------------------------

TEST_F(ShellTest, GateFollowsTheKeyStore) {
    wallet.store.seed("has_seen_splash", "true");
    struct Case {
        const char* name;
        bool pin, unlocked;
        QString page;
    };
    // The order of the cases matters, as the key store carries over. The first needs no PIN, the
    // second sets one and locks, and the third sets it again, which leaves the store unlocked.
    for (const Case& c : {Case{"no PIN", false, false, kSetupPage}, Case{"PIN, locked", true, false, kUnlockPage},
                          Case{"PIN, unlocked", true, true, kHomePage}}) {
        SCOPED_TRACE(c.name);
        if (c.pin) setUpPin();
        if (!c.unlocked) lockKeyStore();
        start();
        EXPECT_EQ(ui.view.pages, QStringList{c.page});
    }
}

TEST_F(ShellTest, GateSwapsItsScreenOnTheNextTurnWhenTheKeyStoreChanges) {
    wallet.store.seed("has_seen_splash", "true");
    setUpPin();
    lockKeyStore();
    start();
    ASSERT_EQ(ui.view.pages, QStringList{kUnlockPage});
    // Changes the key store with no screen involved. The gate notices but waits for the next turn
    // of the loop, hence one check before the spin and one after it.
    wallet.keyStore.forceUnlock();
    EXPECT_EQ(ui.view.pages, QStringList{kUnlockPage});  // not under a running coroutine
    spinFor(5ms);
    EXPECT_EQ(ui.view.pages, QStringList{kHomePage});
    EXPECT_EQ(ui.navigator.depth(), 1);
}

// --- PIN setup -------------------------------------------------------------

TEST_F(ShellTest, SetupGoesOnToAddAccountWhichOpensHome) {
    wallet.store.seed("has_seen_splash", "true");
    start();
    auto* setup = top<nuv::ui::PinSetupScreen>();
    ASSERT_NE(setup, nullptr);
    // The blanks around the first entry are trimmed before the two are compared, so this pair
    // matches.
    setup->createPin(" 123456 ", "123456");
    spinFor(10ms);
    EXPECT_TRUE(wallet.keyStore.hasPin());
    EXPECT_TRUE(wallet.keyStore.isUnlocked());
    // The gate's swap to home did not run over the add-account screen.
    EXPECT_EQ(ui.view.pages, QStringList{kAddAccountPage});
    // Setup unlocked the key store, which by itself would make the gate choose home. A count of
    // zero shows that this choice was not even built.
    EXPECT_EQ(homesBuilt, 0);
    ASSERT_TRUE(onAccountAdded);
    EXPECT_EQ(onAccountAdded()->page(), kHomePage);
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
}

TEST_F(ShellTest, SetupRefusesShortOrDifferentPinsAndShowsStoreFailures) {
    wallet.store.seed("has_seen_splash", "true");
    start();
    auto* setup = top<nuv::ui::PinSetupScreen>();
    ASSERT_NE(setup, nullptr);
    // The first pair matches but has five digits; the second is long enough but differs in its
    // last digit. Both get the same message.
    setup->createPin("12345", "12345");
    setup->createPin("123456", "123457");
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages, QStringList({"PINs must match and contain at least 6 digits.",
                                                   "PINs must match and contain at least 6 digits."}));
    // Thirteen matching digits pass the screen's own check, which has no upper limit. The key
    // store refuses them, and its error text reaches the user behind the screen's prefix.
    setup->createPin("1234567890123", "1234567890123");
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages.last(), "Failed to setup PIN: Invalid argument(s): PIN must contain 6 to 12 digits.");
    EXPECT_FALSE(setup->busy());
    EXPECT_FALSE(wallet.keyStore.hasPin());
    EXPECT_EQ(ui.view.pages, QStringList{kSetupPage});
}

// --- Unlock ----------------------------------------------------------------

class UnlockTest : public ShellTest {
protected:
    // The PIN is set before the lock because setting it unlocks the store. With the splash flag
    // seeded too, start() leads straight to the unlock screen.
    void SetUp() override {
        wallet.store.seed("has_seen_splash", "true");
        setUpPin();
        lockKeyStore();
    }
    nuv::ui::PinUnlockScreen* unlockScreen() { return top<nuv::ui::PinUnlockScreen>(); }
};

TEST_F(UnlockTest, RightPinUnlocksReconnectsAndOpensHome) {
    start();
    auto* unlock = unlockScreen();
    ASSERT_NE(unlock, nullptr);
    unlock->unlock(QStringLiteral(" 123456 "));
    // Checked before any spin: the screen is busy by the time unlock() returns, which is what
    // blocks a second press.
    EXPECT_TRUE(unlock->busy());
    spinFor(20ms);
    EXPECT_TRUE(wallet.keyStore.isUnlocked());
    EXPECT_EQ(ui.view.pages, QStringList{kHomePage});
    EXPECT_EQ(homesBuilt, 1);  // the gate's; the unlock screen was gone before its reconnection ended
    // The reconnection went through once although its screen had already been replaced by the
    // gate.
    EXPECT_EQ(connections, 1);
}

TEST_F(UnlockTest, OutsideTheGateTheUnlockScreenReplacesItselfEvenWhenTheNodeIsDown) {
    nodeDown = true;
    nuv::test::LogCapture log;
    // Built directly, with no gate above it, so nothing else reacts to the key store. The screen
    // has to put home in its own place with the builder it was given.
    auto* unlock = ui.show(wallet.context.screens.pinUnlock(nuv::ui::homeScreenBuilder(wallet.context)));
    auto* screen = qobject_cast<nuv::ui::PinUnlockScreen*>(unlock);
    ASSERT_NE(screen, nullptr);
    screen->unlock(QString::fromLatin1(kPin));
    spinFor(20ms);
    EXPECT_EQ(ui.view.pages, QStringList{kHomePage});
    // A failed reconnection is logged and not shown, since the PIN was right and the wallet can
    // open without a node.
    EXPECT_TRUE(log.contains("Wallet reconnect after unlock failed: Bad state: The node is down."));
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
}

TEST_F(UnlockTest, WrongPinAndLockoutMessages) {
    start();
    auto* unlock = unlockScreen();
    unlock->unlock(QStringLiteral("000000"));
    spinFor(10ms);
    EXPECT_EQ(ui.messenger.messages, QStringList{"Invalid PIN"});
    EXPECT_FALSE(unlock->busy());
    // The failure count is kept in the store as text, next to the other wallet values.
    EXPECT_EQ(stored("failed_pin_attempts"), std::optional<std::string>("1"));

    // The wait is shown as whole seconds rounded down, plus one: 29.2 s gives 29 + 1 = 30, and
    // exactly 30 s gives 30 + 1 = 31. It therefore never promises too short a wait.
    for (const auto& [left, message] :
         {std::pair{29'200ms, "Too many failed attempts. Try again in 30 seconds."},
          std::pair{30'000ms, "Too many failed attempts. Try again in 31 seconds."}}) {
        // The end of the lockout is written straight to the store instead of being reached by
        // repeated wrong entries. The PIN tried is the right one, so the lockout alone can refuse
        // it.
        wallet.store.seed("pin_locked_until", nuv::platform::formatUtcIso(wallet.clock.now() + left));
        unlock->unlock(QString::fromLatin1(kPin));
        spinFor(10ms);
        EXPECT_EQ(ui.messenger.messages.last(), message);
    }
    EXPECT_FALSE(wallet.keyStore.isUnlocked());
    EXPECT_EQ(ui.view.pages, QStringList{kUnlockPage});
}

TEST_F(UnlockTest, DeviceUnlockStartsAfterTheFirstFrameWhenSwitchedOnAndAvailable) {
    wallet.deviceAuth.supported = true;
    wallet.deviceAuth.promptResult = true;
    start();
    auto* unlock = unlockScreen();
    EXPECT_TRUE(unlock->checkingDevice());
    EXPECT_TRUE(wallet.deviceAuth.prompts.isEmpty());
    // Fires the first frame. Until then the screen reports that it is checking the device but has
    // not prompted, so the prompt cannot come up before the page is drawn.
    ui.frames.frame();
    spinFor(20ms);
    EXPECT_EQ(wallet.deviceAuth.prompts, QStringList{"Authenticate to unlock Nuv Wallet"});
    EXPECT_TRUE(wallet.keyStore.isUnlocked());
    EXPECT_EQ(ui.view.pages, QStringList{kHomePage});
}

TEST_F(UnlockTest, DeviceSwitchAndButtonFollowTheSettingAndTheDevice) {
    struct Case {
        const char* name;
        bool supported;
        const char* stored;
        bool switchOn, buttonReady;
        const char* subtitle;
    };
    for (const Case& c :
         {Case{"switched off on a capable device", true, "false", false, false,
               "Use the operating system prompt when unlocking the wallet."},
          Case{"no device authentication, stored on", false, "true", false, false,
               "No biometric or device credential prompt is available on this device."}}) {
        SCOPED_TRACE(c.name);
        wallet.deviceAuth.supported = c.supported;
        // A prompt would succeed if one came up, so a store that is still locked at the end
        // confirms that none did.
        wallet.deviceAuth.promptResult = true;
        wallet.store.seed("biometrics_enabled", c.stored);
        start();
        auto* unlock = unlockScreen();
        ui.frames.frame();
        spinFor(10ms);
        EXPECT_FALSE(unlock->checkingDevice());
        EXPECT_EQ(unlock->deviceSwitchOn(), c.switchOn);
        EXPECT_EQ(unlock->deviceButtonReady(), c.buttonReady);
        EXPECT_EQ(unlock->deviceSwitchSubtitle(), c.subtitle);
        // Called directly, as if the button were there: the method itself must refuse, not just
        // the hidden button.
        unlock->unlockWithDevice();
        spinFor(10ms);
        EXPECT_TRUE(wallet.deviceAuth.prompts.isEmpty());
        EXPECT_FALSE(wallet.keyStore.isUnlocked());
    }
    // Without a device prompt the switch cannot be changed.
    unlockScreen()->setDeviceLogin(false);
    spinFor(5ms);
    // The screen of the last case is still up, with "true" stored and no device support. The
    // attempt to switch it off leaves the value as it was.
    EXPECT_EQ(stored("biometrics_enabled"), std::optional<std::string>("true"));

    // With one it can, and turning it on enables the button.
    wallet.deviceAuth.supported = true;
    // Starts from "false", so the "true" found below can only have been written by the switch.
    wallet.store.seed("biometrics_enabled", "false");
    start();
    auto* unlock = unlockScreen();
    ui.frames.frame();
    spinFor(10ms);
    unlock->setDeviceLogin(true);
    spinFor(5ms);
    EXPECT_EQ(stored("biometrics_enabled"), std::optional<std::string>("true"));
    EXPECT_TRUE(unlock->deviceSwitchOn());
    EXPECT_TRUE(unlock->deviceButtonReady());
}

TEST_F(UnlockTest, RefusedDevicePromptLeavesTheScreenReadyForThePin) {
    wallet.deviceAuth.supported = true;
    wallet.deviceAuth.promptResult = false;
    start();
    auto* unlock = unlockScreen();
    ui.frames.frame();
    spinFor(10ms);
    // One prompt and no more: a refusal does not make the screen ask again by itself.
    EXPECT_EQ(wallet.deviceAuth.prompts.size(), 1);
    EXPECT_FALSE(unlock->busy());
    EXPECT_FALSE(wallet.keyStore.isUnlocked());
    EXPECT_EQ(ui.view.pages, QStringList{kUnlockPage});
}

// --- Lifecycle lock --------------------------------------------------------

class LifecycleLockTest : public ShellTest {
protected:
    void SetUp() override {
        wallet.store.seed("has_seen_splash", "true");
        setUpPin();  // unlocked
    }
    // The clock moves between the two events with no turn of the loop in between, as if the
    // program had been suspended. Microseconds let a test step just over the limit.
    void away(std::chrono::microseconds howLong, AppLifecycleEvent pause = AppLifecycleEvent::paused) {
        lifecycle.send(pause);
        wallet.clock.advance(howLong);
        lifecycle.send(AppLifecycleEvent::resumed);
        spinFor(5ms);
    }

    nuv::test::FakeAppLifecycleSource lifecycle;
    int focusDrops = 0;
    // Declared after the lifecycle source, which it refers to, and so destroyed before it.
    nuv::ui::LifecycleLock lock{wallet.context, ui.navigator, lifecycle, [this] { ++focusDrops; }};
};

TEST_F(LifecycleLockTest, LocksOnlyAfterMoreThanSixtySecondsAndLeavesTheUnlockScreenAlone) {
    start();
    ui.navigator.push(std::make_unique<ScreenState>(QStringLiteral("test/Send.qml")));
    // Exactly 60 s is still allowed; the limit has to be exceeded. The second absence, one
    // microsecond longer, locks and clears the whole stack, the pushed page included, so there is
    // nothing to go back to.
    away(60s);
    EXPECT_TRUE(wallet.keyStore.isUnlocked());
    EXPECT_EQ(ui.view.pages, QStringList({kHomePage, "test/Send.qml"}));

    away(60s + 1us, AppLifecycleEvent::inactive);
    EXPECT_FALSE(wallet.keyStore.isUnlocked());
    EXPECT_EQ(ui.view.pages, QStringList{kUnlockPage});
    EXPECT_FALSE(ui.navigator.canPop());
    EXPECT_FALSE(ui.navigator.pop());

    // Unlocking goes home in the unlock screen's place.
    top<nuv::ui::PinUnlockScreen>()->unlock(QString::fromLatin1(kPin));
    spinFor(20ms);
    EXPECT_EQ(ui.view.pages, QStringList{kHomePage});
}

TEST_F(LifecycleLockTest, AResumeWithoutAPinOrWhileLockedChangesNothing) {
    lockKeyStore();
    start();
    away(5min);
    // Five minutes is far over the limit, so the unchanged count shows that a locked store stops
    // the lock from rebuilding an unlock screen that is already there.
    EXPECT_EQ(ui.view.log.filter("replaceAll").size(), 1);  // only start()'s
    EXPECT_EQ(ui.view.pages, QStringList{kUnlockPage});

    nuv::test::WalletContext fresh;  // no PIN
    // Gives the second lock working builders on the same navigator, so if it did act it would show
    // up as another replaceAll.
    fresh.context.screens = wallet.context.screens;
    nuv::test::FakeAppLifecycleSource source;
    nuv::ui::LifecycleLock other(fresh.context, ui.navigator, source);
    source.send(AppLifecycleEvent::hidden);
    fresh.clock.advance(5min);
    source.send(AppLifecycleEvent::resumed);
    EXPECT_EQ(ui.view.pages, QStringList{kUnlockPage});
    EXPECT_EQ(ui.view.log.filter("replaceAll").size(), 1);
}

TEST_F(LifecycleLockTest, EveryPauseLikeEventClearsPendingRevealsAndDropsFocus) {
    for (const AppLifecycleEvent event :
         {AppLifecycleEvent::paused, AppLifecycleEvent::inactive, AppLifecycleEvent::hidden}) {
        // Marked anew in each pass, because the event before has cleared it.
        wallet.accounts.markMnemonicForReveal("1", "bottom drive obey lake curtain smoke basket hold race lonely fit walk");
        lifecycle.send(event);
        EXPECT_EQ(wallet.accounts.getPendingRevealMnemonic("1"), std::nullopt);
        EXPECT_EQ(wallet.context.clock.now(), *lock.lastPause());
    }
    EXPECT_EQ(focusDrops, 3);
    lifecycle.send(AppLifecycleEvent::detached);
    // The detached event is not treated as a pause: the count stays at the three from the loop.
    EXPECT_EQ(focusDrops, 3);
}

}  // namespace

}  // namespace shell_screens_test
