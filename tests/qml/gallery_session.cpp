// Gallery state of a restored controlled session advanced by its live actions
// in the real workspace screen:
//   workspace-session  stores the stage-8 session checkpoint (Account A = "Main",
//                      the dev account; Account B = "Savings", user-2), starts
//                      the test node in the session's state, opens the
//                      workspace and stakes YES as A and then NO as B on the
//                      session market through the market card's handler: the
//                      amount dialog, the review under the controlled-testing
//                      banner, both authentications, the broadcast to finality
//                      and the receipt; after each stake the stage is recorded
//                      PASS and the stored checkpoint decodes again. Shots of
//                      the restored session, each review, each receipt and the
//                      Diagnostics tab at stages 8, 9 and 10, wide and narrow,
//                      in $NUV_WORKSPACE_SHOTS; one line per step on stdout.
//
//   workspace-session-verify  the same session and node; first the node
//                      freezes inside the second authentication of A's YES
//                      stake: the workspace says the node fell silent before
//                      anything was handed to it, the step's bound stops the
//                      stake ("Not submitted: ... Nothing was broadcast."),
//                      and stage 8 stays open with no pending evidence, as
//                      stored; then the node stops right after the broadcast
//                      of the stake made again, with the transaction in its
//                      pool: the workspace says the node fell silent, the
//                      deadline leaves the stake for Verify, the stage stays
//                      open with its pending evidence (the Diagnostics tile);
//                      once the node is back and has finalized it, the Verify
//                      tile settles it and records stage 8 PASS.
//
// A refresh that a busy node fails is met as a user would: the banner's
// Refresh pressed once.
//
//   scripts/workspace-session [--build DIR] [OUT_DIR]   (runs both)

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include "predictions/enum_names.h"
#include "support/run_task.h"
#include "support/session_fixtures.h"
#include "support/session_node.h"
#include "ui/navigator.h"
#include "ui/predictions/action_dialogs.h"
#include "ui/predictions/receipt_screen.h"
#include "workspace/action_path.h"
#include "workspace/live_submission.h"
#include "workspace/workspace_state.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

namespace gallery_session {

namespace {

using namespace std::chrono_literals;
using nuv::ui::Phase6bWorkspaceScreen;
using nuv::workspace::Phase6bTestSessionCheckpoint;
using nuv::workspace::Phase6bTestStage;
namespace fixtures = nuv::workspace::fixtures;

struct SessionWalk : nuv::gallery::Walk {
    using Walk::Walk;
    QTemporaryDir nodeState;

    QCoro::Task<> run();
    QCoro::Task<> verifyRun();
    // Opens the workspace on the restored stage-8 session; false when it did not load.
    QCoro::Task<bool> openSession();
    // One stake of the open stage as the active account, from the amount
    // dialog to the closed receipt; `tag` names its shots.
    QCoro::Task<> stake(QString side, QString amount, QString tag);
    // The session market's stake through its amount dialog to the open review.
    QCoro::Task<> openReview(QString side, QString amount);
    // Confirms the open review.
    void confirmReview() {
        if (auto* review = openDialog<nuv::ui::LiveCallConfirmationDialog>()) {
            review->setReviewed(true);
            review->confirm();
        }
    }
    // A's YES stake with the node frozen inside its second authentication.
    QCoro::Task<> frozenInTheSecondAuthentication(nuv::rpc::RpcClient& control);
    QCoro::Task<> diagnostics(QString name);
    // The stored checkpoint, decoded again from the store's text.
    std::optional<Phase6bTestSessionCheckpoint> stored() {
        const auto text = nuv::test::runTask(wallet.store.read(std::string(nuv::workspace::kTestSessionCheckpointKey)));
        if (!text) return std::nullopt;
        try {
            return Phase6bTestSessionCheckpoint::decode(*text);
        } catch (const std::exception& e) {
            say(QStringLiteral("  stored checkpoint: ") + QString::fromUtf8(e.what()));
            return std::nullopt;
        }
    }
    // The stage recorded last and the stage open now, in memory and as stored.
    void checkRecorded(Phase6bTestStage stage, Phase6bTestStage next) {
        Phase6bWorkspaceScreen* w = workspace();
        const auto& session = w ? w->state().session().testSession : nullptr;
        check(session && !session->records().empty() && session->records().back().stage() == stage &&
                  session->records().back().result() == nuv::workspace::Phase6bTestOutcome::pass,
              QStringLiteral("stage %1 recorded PASS").arg(QString::fromStdString(std::string(name(stage)))));
        check(session && session->nextStage() == next && w->state().session().pendingCallEvidence.empty(),
              QStringLiteral("stage %1 open, no pending evidence").arg(QString::fromStdString(std::string(name(next)))));
        const auto again = stored();
        check(again && again->session().toJson() == session->toJson() && again->fields().pendingCalls.empty(),
              QStringLiteral("the stored checkpoint decodes, validates and holds the same session"));
        if (w) say(QStringLiteral("  session line: ") + w->sessionLine());
    }
};

QCoro::Task<> SessionWalk::diagnostics(QString name) {
    showTab(6);
    auto shown = shot(name);
    co_await std::move(shown);
}

QCoro::Task<> SessionWalk::openReview(QString side, QString amount) {
    Phase6bWorkspaceScreen* w = workspace();
    if (!w) co_return;
    showTab(3);
    w->stake(QStringLiteral("0"), side);
    auto amountOpen = until([this] { return openDialog<nuv::ui::StakeAmountDialog>() != nullptr; });
    check(co_await std::move(amountOpen), QStringLiteral("the amount dialog is open"));
    if (auto* dialog = openDialog<nuv::ui::StakeAmountDialog>()) {
        dialog->setText(amount);
        dialog->review();
    }
    auto reviewOpen = until([this] { return openDialog<nuv::ui::LiveCallConfirmationDialog>() != nullptr; });
    check(co_await std::move(reviewOpen), QStringLiteral("the review dialog is open"));
}

QCoro::Task<> SessionWalk::stake(QString side, QString amount, QString tag) {
    Phase6bWorkspaceScreen* w = workspace();
    if (!w) co_return;
    const auto authentications = wallet.auth.reasons.size();
    auto reviewing = openReview(side, amount);
    co_await std::move(reviewing);
    auto reviewShot = shot(tag + QStringLiteral("-review"));
    co_await std::move(reviewShot);
    confirmReview();
    auto receiptOpen = until([this] { return receipt() != nullptr; });
    check(co_await std::move(receiptOpen), QStringLiteral("the receipt is open"));
    if (auto* screen = receipt()) {
        const auto& record = screen->record();
        say(QStringLiteral("  record ") + QString::fromStdString(record.id()) + QStringLiteral(" ") +
            QString::fromStdString(std::string(nuv::predictions::enumName(record.state()))));
        check(record.state() == nuv::predictions::TransactionLifecycleState::succeeded,
              QStringLiteral("finalized, post-state confirmed"));
    }
    check(wallet.auth.reasons.size() == authentications + 2, QStringLiteral("both authentications asked"));
    auto receiptShot = shot(tag + QStringLiteral("-receipt"));
    co_await std::move(receiptShot);
    shell.navigator().pop();
    auto back = until([this] {
        Phase6bWorkspaceScreen* ws = workspace();
        return ws && !ws->state().actionInProgress();
    });
    check(co_await std::move(back), QStringLiteral("back in the workspace, the action ended"));
    auto done = loaded();
    co_await std::move(done);
    check(snackBar().isEmpty(), QStringLiteral("no message: ") + snackBar());
}

QCoro::Task<bool> SessionWalk::openSession() {
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    auto opening = openFromTile();
    co_await std::move(opening);
    auto loading = loaded();
    const bool tabs = co_await std::move(loading);
    Phase6bWorkspaceScreen* w = workspace();
    check(tabs, QStringLiteral("every tab loaded"));
    if (!tabs) co_return false;
    say(QStringLiteral("  session line: ") + w->sessionLine());
    check(w->sessionLine().contains(QStringLiteral("stage 8 of 15")), QStringLiteral("the stage-8 session restored"));
    co_return true;
}

QCoro::Task<> SessionWalk::run() {
    auto opening = openSession();
    if (!co_await std::move(opening)) co_return;
    Phase6bWorkspaceScreen* w = workspace();
    auto restored = shot(QStringLiteral("session-01-restored"));
    co_await std::move(restored);
    auto stage8 = diagnostics(QStringLiteral("session-02-diagnostics-stage8"));
    co_await std::move(stage8);

    say(QStringLiteral("step stake YES as Account A"));
    auto yes = stake(QStringLiteral("Yes"), QStringLiteral("10"), QStringLiteral("session-03-yes-a"));
    co_await std::move(yes);
    checkRecorded(Phase6bTestStage::stakeYesFromAccountA, Phase6bTestStage::stakeNoFromAccountB);
    auto stage9 = diagnostics(QStringLiteral("session-04-diagnostics-stage9"));
    co_await std::move(stage9);

    say(QStringLiteral("step stake NO as Account B"));
    std::string accountB;
    for (const auto& account : wallet.accounts.accounts()) {
        if (account.address == fixtures::kAccountB) accountB = account.id;
    }
    auto choosing = wallet.accounts.setActive(accountB);
    co_await std::move(choosing);
    w = workspace();
    if (!w) co_return;
    w->refresh();
    auto refreshing = loaded();
    co_await std::move(refreshing);
    auto no = stake(QStringLiteral("No"), QStringLiteral("5"), QStringLiteral("session-05-no-b"));
    co_await std::move(no);
    checkRecorded(Phase6bTestStage::stakeNoFromAccountB, Phase6bTestStage::refreshAndVerifyAccounting);
    auto stage10 = diagnostics(QStringLiteral("session-06-diagnostics-stage10"));
    co_await std::move(stage10);
}

QCoro::Task<> SessionWalk::frozenInTheSecondAuthentication(nuv::rpc::RpcClient& control) {
    say(QStringLiteral("step stake YES as Account A, the node frozen inside the second authentication"));
    const std::int64_t mark = nuv::test::Devnode::requestMark(control);
    auto reviewing = openReview(QStringLiteral("Yes"), QStringLiteral("10"));
    co_await std::move(reviewing);
    freezeAtTheSecondAuthentication();
    const int serial = shell.messenger().serial();
    confirmReview();
    auto stopped = frozenUntilNotSubmitted(QStringLiteral("session-frozen"), serial);
    if (!co_await std::move(stopped)) co_return;
    Phase6bWorkspaceScreen* w = workspace();
    const auto& session = w ? w->state().session().testSession : nullptr;
    check(session && session->nextStage() == Phase6bTestStage::stakeYesFromAccountA &&
              w->state().session().pendingCallEvidence.empty() && w->state().sessionBlockReason() == std::nullopt,
          QStringLiteral("stage 8 still open, no pending evidence, not blocked"));
    const auto again = stored();
    check(again && session && again->session().toJson() == session->toJson() && again->fields().pendingCalls.empty(),
          QStringLiteral("the stored checkpoint holds the same session"));
    check(std::ranges::count(nuv::test::Devnode::requestsSince(control, mark), "author_submitAndWatchExtrinsic") == 0,
          QStringLiteral("the node received nothing"));
    auto loadedShot = shot(QStringLiteral("session-frozen-3-stage8-open"));
    co_await std::move(loadedShot);
}

QCoro::Task<> SessionWalk::verifyRun() {
    auto opening = openSession();
    if (!co_await std::move(opening)) co_return;
    const auto control = node->connect();
    auto frozen = frozenInTheSecondAuthentication(*control);
    co_await std::move(frozen);
    Phase6bWorkspaceScreen* w = workspace();
    if (!w) co_return;

    say(QStringLiteral("step stake YES as Account A again, the node stopped right after the broadcast"));
    nuv::test::Devnode::control(*control, "dev_holdPool", {{"hold", true}});
    auto reviewing = openReview(QStringLiteral("Yes"), QStringLiteral("10"));
    co_await std::move(reviewing);
    confirmReview();
    // Broadcast, then silence: the pending evidence is saved; the deadline passes.
    auto broadcast = until([this] {
        Phase6bWorkspaceScreen* ws = workspace();
        const auto& latest = ws ? ws->state().latestRecord() : std::nullopt;
        return latest && latest->state() == nuv::predictions::TransactionLifecycleState::submitted;
    });
    check(co_await std::move(broadcast), QStringLiteral("broadcast, in the node's pool"));
    check(w->state().session().pendingCallEvidence.size() == 1, QStringLiteral("pending evidence saved before it"));
    // The node stops; the next health check of the submission's connection
    // finds it silent.
    node->pause();
    const auto& live = wallet.context.liveSubmission;
    auto silent =
        untilOnClock([&live] { return live.connection() == nuv::workspace::Phase6bLiveSubmission::Connection::silent; });
    check((co_await std::move(silent)).has_value(), QStringLiteral("the workspace says the node fell silent"));
    auto silentShot = shot(QStringLiteral("session-verify-00-node-silent"));
    co_await std::move(silentShot);
    wallet.clock.advance(std::chrono::seconds(181));
    // The refresh before the receipt meets the stopped node as time goes on.
    auto receiptOpen = untilOnClock([this] { return receipt() != nullptr; });
    check((co_await std::move(receiptOpen)).has_value(), QStringLiteral("the receipt is open"));
    if (auto* screen = receipt()) {
        check(screen->record().state() == nuv::predictions::TransactionLifecycleState::unknownNeedsVerification,
              QStringLiteral("the record needs verification"));
    }
    auto receiptShot = shot(QStringLiteral("session-verify-01-uncertain-receipt"));
    co_await std::move(receiptShot);
    // The node is back and finalizes the transaction.
    node->resume();
    nuv::test::Devnode::control(*control, "dev_holdPool", {{"hold", false}});
    shell.navigator().pop();
    auto back = until([this] { return workspace() && !workspace()->state().actionInProgress(); });
    check(co_await std::move(back), QStringLiteral("back in the workspace, the action ended"));
    auto done = settled();
    co_await std::move(done);
    w = workspace();
    if (!w) co_return;
    say(QStringLiteral("  message: ") + snackBar());
    check(snackBar().startsWith(QStringLiteral("The controlled stage remains open")), QStringLiteral("the stage stays open"));
    // The refresh after the deadline met the stopped node.
    auto reloaded = loaded();
    check(co_await std::move(reloaded), QStringLiteral("loaded again"));
    const auto tiles = w->state().verifyTiles();
    check(tiles.size() == 1 && tiles.front().hasPendingEvidence && tiles.front().enabled,
          QStringLiteral("one enabled Verify tile with pending evidence"));
    showTab(6);
    co_await QCoro::sleepFor(300ms);
    // The tab's end: the Verify tiles and the technical JSON.
    scrollToEnd("diagnosticsTab");
    auto pendingShot = shot(QStringLiteral("session-verify-02-pending-tile"));
    co_await std::move(pendingShot);
    if (tiles.empty()) co_return;

    w->verify(QString::fromStdString(tiles.front().record.id()));
    auto verified = until([this] {
        Phase6bWorkspaceScreen* ws = workspace();
        return ws && !ws->state().actionInProgress() && ws->state().session().pendingCallEvidence.empty();
    });
    check(co_await std::move(verified), QStringLiteral("Verify ran"));
    auto settledAgain = settled();
    co_await std::move(settledAgain);
    say(QStringLiteral("  message: ") + snackBar());
    check(snackBar() == QStringLiteral("Chain verification result: succeeded."), QStringLiteral("verified: succeeded"));
    checkRecorded(Phase6bTestStage::stakeYesFromAccountA, Phase6bTestStage::stakeNoFromAccountB);
    showTab(0);
    auto recordedShot = shot(QStringLiteral("session-verify-03-stage8-recorded"));
    co_await std::move(recordedShot);
}

// The stage-8 checkpoint stored, the node in the session's state, home shown.
SessionWalk* sessionStart(nuv::ui::Shell& shell) {
    auto* w = new SessionWalk(shell);
    // After the fixture's stages: every checkpoint written is saved after the session start.
    w->wallet.clock.set(nuv::platform::WallTime(std::chrono::seconds(1'740'900'000)));
    nuv::test::runTask(w->wallet.store.write(std::string(nuv::workspace::kTestSessionCheckpointKey),
                                             fixtures::checkpointAtStakeYes().encode()));
    nuv::gallery::startMarketWalk(*w, nuv::test::sessionNodeArgs(w->nodeState.path()));
    return w;
}

const nuv::gallery::Registration session("workspace-session", [](nuv::ui::Shell& shell) {
    nuv::gallery::runWalk(sessionStart(shell), QStringLiteral("session walk"));
});
const nuv::gallery::Registration sessionVerify("workspace-session-verify", [](nuv::ui::Shell& shell) {
    nuv::gallery::runWalk(sessionStart(shell), QStringLiteral("session verify walk"), &SessionWalk::verifyRun);
});

}  // namespace

}  // namespace gallery_session
