// Gallery state of the AI Predictions workspace over the local test node with
// its market state (more than 25 models, predictions, markets and positions):
//   workspace-walkthrough  starts the node, opens the workspace from the home
//                          screen's tile and walks through it as a user would:
//                          every tab, paging forward and back, search and a chip,
//                          a model's detail and back, "Copy diagnostics", a
//                          restored stage-8 checkpoint, a damaged one beside a
//                          damaged journal, a
//                          legacy runtime, the node stopped. Each step is saved
//                          wide (1280x800) and narrow (420x860) as PNG files in
//                          $NUV_WORKSPACE_SHOTS (default out/screenshots/workspace),
//                          with one line per step on stdout; then it quits (exit
//                          code 1 when a step did not reach its state).
//
//   workspace-verify       makes two unresolved journal records on a fresh test
//                          node (a stake whose watch fell silent after its
//                          inclusion, one held in the pool), opens the
//                          workspace, verifies each from its Diagnostics tile
//                          (succeeded, pending) and opens the latest receipt
//                          and the verified one; the same files and lines.
//
//   workspace-stake        on the market-state node: the open market's
//                          "Stake YES" (the handler its button calls), the
//                          amount dialog with 1 NUVT, the review with the
//                          exact fee, both authentications, the broadcast to
//                          finality, the post-state check and the receipt.
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build/tests/qml/nuv-ui-gallery --state workspace-walkthrough

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include "predictions/enum_names.h"
#include "predictions/journal.h"
#include "predictions/lifecycle_codec.h"
#include "support/devnode_wallet.h"
#include "support/session_fixtures.h"
#include "ui/predictions/action_dialogs.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/predictions/workspace_screen.h"
#include "ui/screens/wallet_home_screen.h"
#include "ui/navigator.h"
#include "workspace/workspace_state.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace gallery_workspace {

namespace {

using namespace std::chrono_literals;
using nuv::ui::Phase6bWorkspaceScreen;
using nuv::ui::Shell;

using nuv::gallery::Walk;

// The walkthrough's, the stake's and the verify walk's own steps.
struct WorkspaceWalk : Walk {
    using Walk::Walk;

    QCoro::Task<> run();

    // The verify walk: its own node and records.
    std::unique_ptr<nuv::test::DevnodeWallet> chain;
    std::optional<nuv::predictions::TransactionLifecycleRecord> silent;
    std::optional<nuv::predictions::TransactionLifecycleRecord> pooled;
    // The Diagnostics tab scrolled to its end: the Verify tiles and the technical JSON.
    void scrollToTiles() { scrollToEnd("diagnosticsTab"); }
    QCoro::Task<> verifyTile(nuv::predictions::TransactionLifecycleRecord record, QString sentence, QString name);
    QCoro::Task<> verifyRun();

    QCoro::Task<> stakeRun();
};

QCoro::Task<> WorkspaceWalk::stakeRun() {
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    auto opening = openFromTile();
    co_await std::move(opening);
    Phase6bWorkspaceScreen* w = workspace();
    check(w && w->dataLoaded(), QStringLiteral("every tab loaded"));
    if (!w || !w->dataLoaded()) co_return;
    showTab(3);

    const QString token = firstMarketOpenForStakes();
    check(!token.isEmpty(), QStringLiteral("a market open for stakes: token ") + token);
    if (token.isEmpty()) co_return;
    w->stake(token, QStringLiteral("Yes"));

    auto amountOpen = until([this] { return openDialog<nuv::ui::StakeAmountDialog>() != nullptr; });
    check(co_await std::move(amountOpen), QStringLiteral("the amount dialog is open"));
    auto amountShot = shot(QStringLiteral("stake-01-amount"));
    co_await std::move(amountShot);
    if (auto* amount = openDialog<nuv::ui::StakeAmountDialog>()) {
        amount->setText(QStringLiteral("1"));
        amount->review();
    }

    auto reviewOpen = until([this] { return openDialog<nuv::ui::LiveCallConfirmationDialog>() != nullptr; });
    check(co_await std::move(reviewOpen), QStringLiteral("the review dialog is open"));
    auto reviewShot = shot(QStringLiteral("stake-02-review"));
    co_await std::move(reviewShot);
    if (auto* review = openDialog<nuv::ui::LiveCallConfirmationDialog>()) {
        for (const QVariant& row : review->rows()) {
            const QVariantMap r = row.toMap();
            if (r.value(QStringLiteral("label")) == QLatin1String("Exact fee estimate")) {
                say(QStringLiteral("  fee row: ") + r.value(QStringLiteral("value")).toString());
                check(r.value(QStringLiteral("value")).toString().endsWith(QStringLiteral(" NUVT")),
                      QStringLiteral("an exact fee"));
            }
        }
        review->setReviewed(true);
        check(review->valid(), QStringLiteral("confirm enabled once ticked"));
        review->confirm();
    }

    auto receiptOpen = until([this] { return receipt() != nullptr; }, 90s);
    check(co_await std::move(receiptOpen), QStringLiteral("the receipt is open"));
    if (auto* screen = receipt()) {
        const auto& record = screen->record();
        say(QStringLiteral("  record ") + QString::fromStdString(record.id()) + QStringLiteral(" state ") +
            QString::fromStdString(std::string(nuv::predictions::enumName(record.state()))));
        check(record.state() == nuv::predictions::TransactionLifecycleState::succeeded,
              QStringLiteral("finalized, post-state confirmed"));
    }
    say(QStringLiteral("  authentications: %1").arg(wallet.auth.reasons.size()));
    check(wallet.auth.reasons.size() == 2, QStringLiteral("both authentications asked"));
    auto receiptShot = shot(QStringLiteral("stake-03-receipt"));
    co_await std::move(receiptShot);
}

QCoro::Task<> WorkspaceWalk::run() {
    // Home: the tile under the account card.
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    auto home = shot(QStringLiteral("01-home"));
    co_await std::move(home);

    auto opening = openFromTile();
    co_await std::move(opening);
    Phase6bWorkspaceScreen* w = workspace();
    check(w && w->dataLoaded(), QStringLiteral("every tab loaded"));
    if (!w || !w->dataLoaded()) co_return;

    const char* tabs[] = {"02-overview", "03-models", "04-predictions", "05-markets", "06-positions", "07-claims",
                          "08-diagnostics"};
    for (int i = 0; i < 7; ++i) {
        showTab(i);
        if (i == 3) click("market1");  // dev's open market: stake and unstake offered
        if (i == 2) click("prediction0");
        auto s = shot(QString::fromLatin1(tabs[i]));
        co_await std::move(s);
    }

    // Further down the Overview: label-and-value rows whose sentences wrap at
    // their words in the narrow window, and a hash that breaks inside.
    showTab(0);
    scroll("overviewTab", 300);
    auto rows = shot(QStringLiteral("02b-overview-rows"));
    co_await std::move(rows);
    scroll("overviewTab", 0);

    // The open market's buttons: both stakes and the unstake of dev's position.
    showTab(3);
    scroll("marketsTab", 420);
    auto buttons = shot(QStringLiteral("05b-markets-buttons"));
    co_await std::move(buttons);
    scroll("marketsTab", 0);

    // The second pages of markets and positions (two refreshes at once: the
    // later one installs): the settled markets, and the claims they give.
    w->nextPage(QStringLiteral("markets"));
    w->nextPage(QStringLiteral("positions"));
    auto second = settled();
    co_await std::move(second);
    check(w->state().offset(nuv::workspace::Phase6bPagedList::markets) == 25 &&
              w->state().marketsPage()->offset == 25 && w->state().positionsPage()->offset == 25,
          QStringLiteral("markets and positions from 26"));
    showTab(3);
    click("market30");
    scroll("marketsTab", 420);
    auto settledMarkets = shot(QStringLiteral("05c-markets-second-page-claimable"));
    co_await std::move(settledMarkets);
    // The pointer on the settled market's disabled Stake YES: its tooltip
    // says why (wide only: a resize moves the button from under it).
    co_await QCoro::sleepFor(900ms);  // laid out wide again
    if (auto* stakeYes = qobject_cast<QQuickItem*>(find("stakeYes30"))) {
        check(!stakeYes->isEnabled(), QStringLiteral("Stake YES of the settled market is disabled"));
        const QPointF centre = stakeYes->mapToScene(QPointF(stakeYes->width() / 2, stakeYes->height() / 2));
        QTest::mouseMove(window(), centre.toPoint());
        say(QStringLiteral("step 05d-markets-disabled-reason"));
        auto reason = grab(QStringLiteral("05d-markets-disabled-reason-wide"), QSize(1280, 800));
        co_await std::move(reason);
        QTest::mouseMove(window(), QPoint(2, 400));
    }
    scroll("marketsTab", 0);
    showTab(4);
    auto secondPositions = shot(QStringLiteral("06b-positions-second-page"));
    co_await std::move(secondPositions);
    showTab(5);
    check(!w->claims().value(QStringLiteral("claims")).toList().isEmpty(), QStringLiteral("claims listed"));
    auto claims = shot(QStringLiteral("07b-claims-second-pages"));
    co_await std::move(claims);
    // Markets back on its first page, My Positions still on its second: the
    // claimed payout stays listed, and the tab says which markets it could
    // look at for the others.
    w->previousPage(QStringLiteral("markets"));
    auto marketsBack = settled();
    co_await std::move(marketsBack);
    showTab(5);
    check(!w->claims().value(QStringLiteral("coverage")).toString().isEmpty(),
          QStringLiteral("the claims list says what it could not look at: ") +
              w->claims().value(QStringLiteral("coverage")).toString());
    auto apart = shot(QStringLiteral("07c-claims-pages-apart"));
    co_await std::move(apart);
    w->previousPage(QStringLiteral("positions"));
    auto firstAgain = settled();
    co_await std::move(firstAgain);

    // Paging the models forward and back.
    showTab(1);
    w->nextPage(QStringLiteral("models"));
    auto paged = settled();
    co_await std::move(paged);
    check(w->state().offset(nuv::workspace::Phase6bPagedList::models) == 25, QStringLiteral("models from 26"));
    auto next = shot(QStringLiteral("09-models-next-page"));
    co_await std::move(next);
    w->previousPage(QStringLiteral("models"));
    auto back = settled();
    co_await std::move(back);
    check(w->state().offset(nuv::workspace::Phase6bPagedList::models) == 0, QStringLiteral("models from 1 again"));

    // Search: user-2's models (the owner's address, any case), then the Approved chip.
    if (QObject* field = find("modelSearch")) field->setProperty("text", QStringLiteral("5CD88"));
    w->setModelSearchText(QStringLiteral("5CD88"));
    click("filterApproved");
    auto searched = shot(QStringLiteral("10-models-search-approved"));
    co_await std::move(searched);
    {
        const QVariantList found = w->models().value(QStringLiteral("models")).toList();
        bool approved = !found.isEmpty();
        for (const QVariant& m : found) {
            approved = approved && m.toMap().value(QStringLiteral("chip")).toMap().value(QStringLiteral("label")) ==
                                       QStringLiteral("Approved");
        }
        check(approved, QStringLiteral("%1 Approved model(s) of user-2 on the first page").arg(found.size()));
    }
    click("filterAll");
    if (QObject* field = find("modelSearch")) field->setProperty("text", QString());
    w->setModelSearchText(QString());

    // A model's detail and back (which refreshes).
    click("model1");
    auto detailOpen = until([this] {
        return qobject_cast<nuv::ui::Phase6bModelDetailScreen*>(shell.navigator().top()) != nullptr;
    });
    check(co_await std::move(detailOpen), QStringLiteral("model #1 opened"));
    auto detail = shot(QStringLiteral("11-model-detail"));
    co_await std::move(detail);
    shell.navigator().pop();
    auto reloaded = until([this] { return workspace() && workspace()->loading(); }, 5s);
    check(co_await std::move(reloaded), QStringLiteral("closing the model refreshes"));
    auto afterDetail = settled();
    co_await std::move(afterDetail);

    // Copy diagnostics.
    showTab(6);
    click("copyDiagnostics");
    auto copied = until([this] {
        return wallet.clipboard.contents && wallet.clipboard.contents->contains(QStringLiteral("\"compatibilityMode\""));
    });
    check(co_await std::move(copied), QStringLiteral("the diagnostics JSON is on the clipboard"));
    auto copyShot = shot(QStringLiteral("12-diagnostics-copied"));
    co_await std::move(copyShot);

    // A stored stage-8 checkpoint, restored when the workspace opens (this time from the menu).
    auto closing = closeWorkspace();
    co_await std::move(closing);
    const std::string key(nuv::workspace::kTestSessionCheckpointKey);
    auto storing = wallet.store.write(key, nuv::workspace::fixtures::checkpointAtStakeYes().encode());
    co_await std::move(storing);
    qobject_cast<nuv::ui::WalletHomeScreen*>(shell.navigator().top())->chooseAction(QStringLiteral("ai_predictions"));
    auto restoredOpen = until([this] { return workspace() != nullptr; });
    co_await std::move(restoredOpen);
    auto restoredDone = settled();
    co_await std::move(restoredDone);
    w = workspace();
    check(w && !w->sessionLine().isEmpty() && w->sessionBlockReason().isEmpty(), QStringLiteral("session restored"));
    auto restored = shot(QStringLiteral("13-restored-stage-8"));
    co_await std::move(restored);

    // A damaged checkpoint (the stage-8 one with a key given twice) and a
    // damaged journal (two records of one transaction): both refused, left as
    // they are, and said.
    auto closing2 = closeWorkspace();
    co_await std::move(closing2);
    std::string corrupted = nuv::workspace::fixtures::checkpointAtStakeYes().encode();
    corrupted.insert(corrupted.find(',') + 1, "\"schemaVersion\":1,");
    auto storing2 = wallet.store.write(key, corrupted);
    co_await std::move(storing2);
    const std::string journalKey(nuv::predictions::kTransactionJournalKey);
    auto readingJournal = wallet.store.read(journalKey);
    const std::optional<std::string> journal = co_await std::move(readingJournal);
    nuv::workspace::fixtures::SessionCall uncertain;
    uncertain.state = nuv::predictions::TransactionLifecycleState::unknownNeedsVerification;
    const auto record = nuv::workspace::fixtures::sessionCallRecord(uncertain, nuv::workspace::fixtures::sessionStart());
    const std::string twice = nuv::predictions::TransactionLifecycleCodec::encode({record, record});
    auto storing3 = wallet.store.write(journalKey, twice);
    co_await std::move(storing3);
    auto opening2 = openFromTile();
    co_await std::move(opening2);
    w = workspace();
    check(w && w->sessionBlockReason() == QStringLiteral("Stored controlled-session evidence could not be validated and "
                                                          "was not restored: Invalid session checkpoint JSON: the key "
                                                          "\"schemaVersion\" appears twice in one object."),
          QStringLiteral("the checkpoint's refusal is shown"));
    check(w && w->bannerMessage().startsWith(QStringLiteral("The transaction journal could not be decoded safely.\n"
                                                            "Reason: The lifecycle journal holds two records with "
                                                            "the id ") +
                                             QString::fromStdString(record.id()) + QStringLiteral(".\n")),
          QStringLiteral("the journal's refusal is shown with its reason: ") + (w ? w->bannerMessage() : QString()));
    auto reading = wallet.store.read(key);
    const std::optional<std::string> kept = co_await std::move(reading);
    auto readingJournal2 = wallet.store.read(journalKey);
    const std::optional<std::string> keptJournal = co_await std::move(readingJournal2);
    check(kept == corrupted && keptJournal == twice, QStringLiteral("the stored texts are untouched"));
    auto refused = shot(QStringLiteral("14-restore-refused"));
    co_await std::move(refused);
    // The journal as it was, for the steps that follow.
    if (journal) {
        auto restoring = wallet.store.write(journalKey, *journal);
        co_await std::move(restoring);
    } else {
        auto removing = wallet.store.remove(journalKey);
        co_await std::move(removing);
    }

    // A legacy runtime: the compatibility view, no tabs.
    {
        auto client = node->connect();
        nuv::test::Devnode::control(*client, "dev_setRuntime", nuv::rpc::Json{{"specVersion", 8}});
    }
    w->refresh();
    auto legacyDone = settled();
    co_await std::move(legacyDone);
    check(w->hasDiagnostics() && !w->dataLoaded() &&
              w->compatibilityView().value(QStringLiteral("title")) == QStringLiteral("Legacy Phase 6A participant runtime"),
          QStringLiteral("the legacy runtime's compatibility view"));
    auto legacy = shot(QStringLiteral("15-legacy-runtime"));
    co_await std::move(legacy);

    // The node stopped: the failure state.
    node.reset();
    w->refresh();
    auto failedDone = settled();
    co_await std::move(failedDone);
    check(!w->hasDiagnostics() && !w->bannerMessage().isEmpty(), QStringLiteral("failure: ") + w->bannerMessage());
    auto stopped = shot(QStringLiteral("16-node-stopped"));
    co_await std::move(stopped);
}

QCoro::Task<> WorkspaceWalk::verifyTile(nuv::predictions::TransactionLifecycleRecord record, QString sentence, QString name) {
    Phase6bWorkspaceScreen* w = workspace();
    w->verify(QString::fromStdString(record.id()));
    check(w->state().actionInProgress(), QStringLiteral("busy at once"));
    auto done = settled();
    co_await std::move(done);
    check(!w->state().actionInProgress(), QStringLiteral("the busy flag is cleared"));
    check(snackBar() == sentence, QStringLiteral("said: ") + snackBar());
    scrollToTiles();
    auto s = shot(std::move(name));
    co_await std::move(s);
}

QCoro::Task<> WorkspaceWalk::verifyRun() {
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    auto opening = openFromTile();
    co_await std::move(opening);
    Phase6bWorkspaceScreen* w = workspace();
    check(w && w->dataLoaded(), QStringLiteral("every tab loaded"));
    if (!w || !w->dataLoaded()) co_return;

    showTab(6);
    check(w->state().verifyTiles().size() == 2, QStringLiteral("two Verify tiles"));
    // The tab's positioners measure their content only once it shows and a frame is polished.
    co_await QCoro::sleepFor(300ms);
    scrollToTiles();
    auto tiles = shot(QStringLiteral("v1-verify-tiles"));
    co_await std::move(tiles);
    auto first = verifyTile(*silent, QStringLiteral("Chain verification result: succeeded."),
                            QStringLiteral("v2-verified-succeeded"));
    co_await std::move(first);
    check(w->state().verifyTiles().size() == 1, QStringLiteral("one tile left"));
    auto second = verifyTile(*pooled, QStringLiteral("Chain verification result: pending."),
                             QStringLiteral("v3-verified-pending"));
    co_await std::move(second);

    // The Overview's latest receipt (the pooled stake, still unresolved).
    showTab(0);
    click("latestReceipt");
    auto receiptOpen = until([this] { return receipt() != nullptr; });
    check(co_await std::move(receiptOpen), QStringLiteral("the latest receipt is open"));
    auto latest = shot(QStringLiteral("v4-latest-receipt"));
    co_await std::move(latest);
    shell.navigator().pop();

    // The verified stake's receipt, as the journal now holds it.
    std::optional<nuv::predictions::TransactionLifecycleRecord> proved;
    for (const auto& r : w->state().journalRecords()) {
        if (r.id() == silent->id()) proved = r;
    }
    check(proved && proved->state() == nuv::predictions::TransactionLifecycleState::succeeded,
          QStringLiteral("the journal holds it succeeded"));
    if (!proved) co_return;
    nuv::ui::openReceipt(shell.navigator(), wallet.clipboard, *proved);
    auto verifiedOpen = until([this] { return receipt() != nullptr; });
    check(co_await std::move(verifiedOpen), QStringLiteral("the verified receipt is open"));
    auto verified = shot(QStringLiteral("v5-verified-receipt"));
    co_await std::move(verified);
}

using nuv::gallery::marketWalk;

const nuv::gallery::Registration walkthrough("workspace-walkthrough", [](Shell& shell) {
    nuv::gallery::runWalk(marketWalk<WorkspaceWalk>(shell), QStringLiteral("walkthrough"));
});

const nuv::gallery::Registration staking("workspace-stake", [](Shell& shell) {
    nuv::gallery::runWalk(marketWalk<WorkspaceWalk>(shell), QStringLiteral("stake walk"), &WorkspaceWalk::stakeRun);
});

const nuv::gallery::Registration verifying("workspace-verify", [](Shell& shell) {
    using Side = nuv::types::pallet_ai_predictions::PredictionOutcomeSide;
    auto* w = new WorkspaceWalk(shell);
    w->chain = std::make_unique<nuv::test::DevnodeWallet>();
    nuv::test::DevnodeWallet& chain = *w->chain;
    const nuv::predictions::Phase6bCallFactory factory(*chain.api);
    chain.control("dev_scriptWatch", {{"statuses", {"ready"}}});
    w->silent = chain.submitPastTheDeadline(factory.stake(1, Side::yes, nuv::test::kNuvt), /*requiresPostState=*/true);
    chain.control("dev_produceBlocks", {{"count", 2}});
    chain.control("dev_finalize");
    chain.control("dev_holdPool", {{"hold", true}});
    w->pooled = chain.submitPastTheDeadline(factory.stake(1, Side::yes, nuv::test::kNuvt + 1));
    // The records as the wallet's own journal.
    const std::string journalKey(nuv::predictions::kTransactionJournalKey);
    nuv::test::runTask(w->wallet.store.write(journalKey, chain.store.values().at(journalKey)));

    w->connectTo(chain.node.caFile(), chain.node.url().toString().toStdString());
    const auto dev = w->wallet.accounts.addAccount(nuv::gallery::kDevPhrase, "Main");
    (void)dev;
    w->wallet.accounts.clearAllPendingRevealMnemonics();
    shell.navigator().resetTo(std::make_unique<nuv::ui::WalletHomeScreen>(w->wallet.context));
    if (shell.window()) shell.window()->resize(1280, 800);
    nuv::gallery::runWalk(w, QStringLiteral("verify walk"), &WorkspaceWalk::verifyRun);
});

}  // namespace

}  // namespace gallery_workspace
