// Gallery state "workspace-outcomes": a live stake whose own workspace cannot
// tell its outcome, against the local test node with its market state.
//   1. The workspace is left while the stake waits in the node's pool and
//      opened again from the home tile: its panel counts down (two shots half a
//      minute apart); when the stake is final, the receipt opens over it.
//   2. The wallet locks itself while a second stake waits (a minute away); the
//      stake is final while it is locked: nothing is told on the unlock screen;
//      the home screen the unlock opens says the call and its outcome.
//   3. The workspace is left for home while a third stake waits; home reads
//      its balance as the workspace closes, the stake is final, and home says
//      the outcome with the balance the node holds after it.
//   4. The workspace is left for home, and home for Accounts, while a fourth
//      stake waits; the stake is final while Accounts is on top, which says
//      the outcome; back on home, the balance is the node's after the stake
//      and its fee (no activity entry tells home that money moved).
// Shots and lines as the other workspace walks (out/screenshots/workspace).
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build/tests/qml/nuv-ui-gallery --state workspace-outcomes

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include "platform/crypto/ss58.h"
#include "support/fake_platform.h"
#include "ui/lifecycle_lock.h"
#include "ui/navigator.h"
#include "ui/predictions/action_dialogs.h"
#include "ui/predictions/submission_outcomes.h"
#include "ui/screens/accounts_flow.h"
#include "ui/screens/pin_unlock_screen.h"
#include "ui/screens/wallet_home_screen.h"
#include "wallet/amounts.h"
#include "workspace/live_submission.h"

#include <QCoroTimer>

#include <chrono>
#include <memory>

namespace gallery_workspace_outcomes {

namespace {

using namespace std::chrono_literals;
using nuv::gallery::Walk;
using nuv::predictions::TransactionLifecycleState;
using RpcJson = nuv::rpc::Json;

const char* kPin = "135790";
// What each of the walk's stakes ends with.
const QLatin1String kStakeFinal(
    "Live transaction AiPredictions.stake_on_prediction_outcome_side: Succeeded and finalized.");

struct OutcomesWalk : Walk {
    using Walk::Walk;

    std::unique_ptr<nuv::rpc::JsonRpcClient> reader;
    nuv::test::FakeAppLifecycleSource lifecycle;
    std::unique_ptr<nuv::ui::LifecycleLock> lock;
    std::unique_ptr<nuv::ui::SubmissionOutcomeTeller> teller;

    RpcJson control(const std::string& method, RpcJson params = nullptr) {
        return nuv::test::Devnode::control(*reader, method, std::move(params));
    }
    const nuv::workspace::Phase6bLiveSubmission& live() const { return wallet.context.liveSubmission; }
    QString timeLeft() const { return QString::fromStdString(live().view(wallet.clock.now()).timeLeft); }
    // The home screen when it is on top, or null.
    nuv::ui::WalletHomeScreen* home() const {
        return qobject_cast<nuv::ui::WalletHomeScreen*>(shell.navigator().top());
    }
    // Home on top with nothing running, showing that balance.
    QCoro::Task<bool> homeShows(QString balance) {
        return until(
            [this, balance] { return home() && home()->activeGuards() == 0 && home()->balanceText() == balance; }, 60s);
    }
    // "Balance: <the node's free balance of the active account> NUVT".
    QCoro::Task<QString> nodeBalanceText();

    QCoro::Task<> run();
    // Stake YES with 1 NUVT on the first open market, through the amount
    // dialog, the review and both authentications, until the node has it in
    // its held pool.
    QCoro::Task<bool> stakeIntoThePool();
    // From home, settled with its last message gone: the workspace opened
    // from the tile, a stake into the pool, and the workspace left for home.
    // False when the stake did not reach the pool.
    QCoro::Task<bool> stakeLeftForHome();
};

QCoro::Task<bool> OutcomesWalk::stakeLeftForHome() {
    auto settledHome =
        until([this] { return home() && home()->activeGuards() == 0 && !shell.messenger().isVisible(); });
    check(co_await std::move(settledHome), QStringLiteral("home settled, the last message gone"));
    auto opening = openFromTile();
    co_await std::move(opening);
    auto staking = stakeIntoThePool();
    if (!co_await std::move(staking)) co_return false;
    auto leaving = closeWorkspace();
    co_await std::move(leaving);
    co_return true;
}

QCoro::Task<bool> OutcomesWalk::stakeIntoThePool() {
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    if (!w || !w->dataLoaded()) co_return false;
    showTab(3);
    const QString token = firstMarketOpenForStakes();
    check(!token.isEmpty(), QStringLiteral("a market open for stakes: token ") + token);
    control("dev_holdPool", {{"hold", true}});
    w->stake(token, QStringLiteral("Yes"));
    auto amountOpen = until([this] { return openDialog<nuv::ui::StakeAmountDialog>() != nullptr; });
    check(co_await std::move(amountOpen), QStringLiteral("the amount dialog is open"));
    if (auto* amount = openDialog<nuv::ui::StakeAmountDialog>()) {
        amount->setText(QStringLiteral("1"));
        amount->review();
    }
    auto reviewOpen = until([this] { return openDialog<nuv::ui::LiveCallConfirmationDialog>() != nullptr; }, 60s);
    check(co_await std::move(reviewOpen), QStringLiteral("the review dialog is open"));
    if (auto* review = openDialog<nuv::ui::LiveCallConfirmationDialog>()) {
        review->setReviewed(true);
        review->confirm();
    }
    auto pooled = until([this] { return live().recordState() == TransactionLifecycleState::submitted; }, 60s);
    const bool reached = co_await std::move(pooled);
    check(reached, QStringLiteral("the node has the stake in its pool"));
    co_return reached;
}

QCoro::Task<QString> OutcomesWalk::nodeBalanceText() {
    const auto account = wallet.accounts.activeAccount();
    const std::shared_ptr<const nuv::Nuv> api = wallet.context.connection().api();
    if (!account || !api) co_return QString();
    const auto id = nuv::crypto::ss58Decode(account->address).accountId;
    auto reading = api->queries.system.account(nuv::Bytes(id.begin(), id.end()));
    const auto info = co_await std::move(reading);
    co_return QStringLiteral("Balance: ") + QString::fromStdString(nuv::wallet::formatNuv(info.data.free)) +
        QStringLiteral(" NUVT");
}

QCoro::Task<> OutcomesWalk::run() {
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    reader = node->connect();
    nuv::ui::AppContext& context = wallet.context;
    context.screens.home = [&context] { return std::make_unique<nuv::ui::WalletHomeScreen>(context); };
    context.screens.pinUnlock = [&context](nuv::ui::ScreenBuilder onUnlocked) {
        return std::make_unique<nuv::ui::PinUnlockScreen>(context, std::move(onUnlocked));
    };
    context.screens.accounts = [&context](nuv::ui::ScreenBuilder onAddAccount) {
        return std::make_unique<nuv::ui::AccountsScreen>(context, std::move(onAddAccount));
    };
    lock = std::make_unique<nuv::ui::LifecycleLock>(context, shell.navigator(), lifecycle);
    teller = std::make_unique<nuv::ui::SubmissionOutcomeTeller>(context, shell.navigator());
    auto pin = wallet.keyStore.setupPin(kPin);
    co_await std::move(pin);

    // 1. Left and opened again while the stake waits in the pool.
    say(QStringLiteral("step reopened"));
    auto opening = openFromTile();
    co_await std::move(opening);
    auto staked = stakeIntoThePool();
    if (!co_await std::move(staked)) co_return;
    auto leaving = closeWorkspace();
    co_await std::move(leaving);
    auto again = openFromTile();
    co_await std::move(again);
    check(workspace() && workspace()->submission().value(QStringLiteral("active")).toBool(),
          QStringLiteral("the workspace opened again shows the submission"));
    const QString first = timeLeft();
    say(QStringLiteral("  ") + first);
    auto counting = shot(QStringLiteral("reopened-1-counting"));
    co_await std::move(counting);
    wallet.clock.advance(30s);
    co_await QCoro::sleepFor(300ms);
    const QString later = timeLeft();
    say(QStringLiteral("  ") + later);
    check(later != first && workspace() &&
              workspace()->submission().value(QStringLiteral("timeLeft")).toString() == later,
          QStringLiteral("it counts down: ") + later);
    auto counted = shot(QStringLiteral("reopened-2-counting"));
    co_await std::move(counted);
    control("dev_holdPool", {{"hold", false}});
    auto told = until([this] { return receipt() != nullptr; }, 60s);
    check(co_await std::move(told), QStringLiteral("the receipt opens over the workspace opened again"));
    check(receipt() && receipt()->record().state() == TransactionLifecycleState::succeeded,
          QStringLiteral("succeeded"));
    auto receiptShot = shot(QStringLiteral("reopened-3-receipt"));
    co_await std::move(receiptShot);
    shell.navigator().pop();
    auto back = settled();
    co_await std::move(back);

    // 2. Locked while the next stake waits; final while locked; told after the unlock.
    say(QStringLiteral("step locked"));
    auto second = stakeIntoThePool();
    if (!co_await std::move(second)) co_return;
    lifecycle.send(nuv::platform::AppLifecycleEvent::inactive);
    wallet.clock.advance(61s);
    lifecycle.send(nuv::platform::AppLifecycleEvent::resumed);
    auto locked = until([this] { return qobject_cast<nuv::ui::PinUnlockScreen*>(shell.navigator().top()) != nullptr; });
    check(co_await std::move(locked), QStringLiteral("locked: the unlock screen is the only route"));
    const int serial = shell.messenger().serial();
    control("dev_holdPool", {{"hold", false}});
    auto ended = until([this] { return live().waitingOutcome() != nullptr; }, 60s);
    check(co_await std::move(ended), QStringLiteral("the stake ended while the wallet was locked"));
    co_await QCoro::sleepFor(500ms);
    check(shell.messenger().serial() == serial, QStringLiteral("nothing told to the locked wallet"));
    auto lockedShot = shot(QStringLiteral("locked-1-ended-while-locked"));
    co_await std::move(lockedShot);
    if (auto* unlock = qobject_cast<nuv::ui::PinUnlockScreen*>(shell.navigator().top())) {
        unlock->unlock(QString::fromLatin1(kPin));
    }
    auto unlocked = until([this, serial] { return home() != nullptr && shell.messenger().serial() != serial; });
    check(co_await std::move(unlocked), QStringLiteral("home after the unlock, with a message"));
    const QString said = snackBar();
    say(QStringLiteral("  said: ") + said);
    check(said == kStakeFinal, QStringLiteral("the call and its outcome"));
    co_await QCoro::sleepFor(400ms);  // the snack bar has faded in
    auto homeShot = shot(QStringLiteral("locked-2-told-after-unlock"));
    co_await std::move(homeShot);
    check(!live().inView(), QStringLiteral("told once"));

    // 3. Left for home while the stake waits; told on home, with its balance.
    say(QStringLiteral("step told on home"));
    auto third = stakeLeftForHome();
    if (!co_await std::move(third)) co_return;
    const QString before = home() ? home()->balanceText() : QString();
    say(QStringLiteral("  before: ") + before);
    const int heard = shell.messenger().serial();
    control("dev_holdPool", {{"hold", false}});
    auto toldHere = until([this, heard] { return shell.messenger().serial() != heard; }, 60s);
    check(co_await std::move(toldHere), QStringLiteral("the outcome is told on home"));
    check(snackBar() == kStakeFinal, QStringLiteral("the call and its outcome: ") + snackBar());
    auto expecting = nodeBalanceText();
    const QString expected = co_await std::move(expecting);
    check(expected != before, QStringLiteral("the stake moved the balance: ") + expected);
    auto matching = homeShows(expected);
    check(co_await std::move(matching), QStringLiteral("home shows the node's balance: ") + expected);
    co_await QCoro::sleepFor(400ms);
    auto toldShot = shot(QStringLiteral("home-1-told-with-its-balance"));
    co_await std::move(toldShot);

    // 4. Left for home and then Accounts while the stake waits; told on
    // Accounts; home, on top again, shows the balance the stake left.
    say(QStringLiteral("step told on Accounts"));
    auto fourth = stakeLeftForHome();
    if (!co_await std::move(fourth)) co_return;
    nuv::ui::WalletHomeScreen* home4 = home();
    check(home4 != nullptr, QStringLiteral("home after the workspace"));
    auto homeRead = until([home4] { return home4 && home4->activeGuards() == 0; });
    co_await std::move(homeRead);
    const QString beforeAccounts = home4 ? home4->balanceText() : QString();
    say(QStringLiteral("  before: ") + beforeAccounts);
    if (home4) home4->openAccounts();
    auto accountsOpen =
        until([this] { return qobject_cast<nuv::ui::AccountsScreen*>(shell.navigator().top()) != nullptr; });
    check(co_await std::move(accountsOpen), QStringLiteral("Accounts on top"));
    const int beforeTold = shell.messenger().serial();
    control("dev_holdPool", {{"hold", false}});
    auto toldOnAccounts = until([this, beforeTold] { return shell.messenger().serial() != beforeTold; }, 60s);
    check(co_await std::move(toldOnAccounts), QStringLiteral("the outcome is told on Accounts"));
    check(snackBar() == kStakeFinal, QStringLiteral("the call and its outcome: ") + snackBar());
    co_await QCoro::sleepFor(400ms);
    auto accountsShot = shot(QStringLiteral("accounts-1-told-on-accounts"));
    co_await std::move(accountsShot);
    auto expectingAfter = nodeBalanceText();
    const QString after = co_await std::move(expectingAfter);
    check(after != beforeAccounts, QStringLiteral("the stake and its fee moved the balance: ") + after);
    shell.navigator().pop();
    auto homeMatches = homeShows(after);
    check(co_await std::move(homeMatches), QStringLiteral("back on home, the node's balance: ") + after);
    say(QStringLiteral("  home: ") + (home() ? home()->balanceText() : QString()));
    co_await QCoro::sleepFor(400ms);
    auto backShot = shot(QStringLiteral("home-2-after-accounts-with-its-balance"));
    co_await std::move(backShot);
}

const nuv::gallery::Registration outcomes("workspace-outcomes", [](nuv::ui::Shell& shell) {
    nuv::gallery::runWalk(nuv::gallery::marketWalk<OutcomesWalk>(shell), QStringLiteral("outcomes walk"));
});

}  // namespace

}  // namespace gallery_workspace_outcomes
