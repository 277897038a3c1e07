// The workspace screen over the real navigator and wallet objects, with each
// refresh's chain reads scripted.

#include "support/fake_ui.h"
#include "support/session_fixtures.h"
#include "support/wallet_context.h"
#include "support/workspace_rig.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/predictions/submission_outcomes.h"
#include "ui/predictions/workspace_screen.h"
#include "unit/predictions/records_fixture.h"
#include "workspace/action_path.h"

#include <gtest/gtest.h>

namespace workspace_screen_test {

namespace {

using namespace std::chrono_literals;
using namespace nuv::test::workspace;
using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::test::waitUntil;
using nuv::ui::Phase6bModelDetailScreen;
using nuv::ui::Phase6bWorkspaceScreen;
using nuv::ui::ScreenState;

// Each test pushes a workspace onto a real navigator, drives it through its public calls and
// checks what it shows, what the scripted chain logged and what the wallet's fakes recorded. Tests
// that need the moments before or during the start build the screen themselves instead of calling
// open(); they must then set screen_, because idle() and TearDown() watch the workspace through
// it. Failures, stored values and scripts have to be in place before the refresh that meets them.
class WorkspaceScreenTest : public ::testing::Test {
protected:
    // The factory runs when a connection is made and passes the address of connectFailure, not its
    // value, so a test can set or clear the failure between refreshes. The home page goes in first
    // so that popping the workspace leaves a page on the stack.
    WorkspaceScreenTest() {
        wallet.connectionFactory = [this] { return healthyProvider(&connectFailure); };
        wallet.context.lifecycle = &lifecycle;
        ui.show(std::make_unique<ScreenState>(QStringLiteral("test/Home.qml")));
    }

    // The workspace pushed over the home page, its first frame drawn and its
    // start (restore, first refresh) finished.
    Phase6bWorkspaceScreen* open() {
        auto screen = std::make_unique<Phase6bWorkspaceScreen>(wallet.context, chain.factory());
        // Taken before the move, which leaves the unique_ptr null.
        screen_ = screen.get();
        ui.navigator.push(std::move(screen));
        // The screen reads nothing from the chain until its first frame is drawn, so the frame has
        // to come before idle() waits for the start to finish.
        ui.frames.frame();
        idle();
        return screen_;
    }

    // Waits until the screen holds no active guards. A destroyed screen counts as idle too, so
    // this can be called after the workspace has been popped. A timeout is reported with EXPECT,
    // and the test goes on.
    void idle() {
        EXPECT_TRUE(waitUntil([&] { return screen_.isNull() || screen_->activeGuards() == 0; }))
            << "a flow of the workspace is still running";
    }

    // A running flow keeps a popped screen alive, and its flows use the wallet and the chain,
    // which are members here. Waiting for screen_ to turn null makes sure that the screen is gone
    // before those members are destroyed.
    void TearDown() override {
        ui.navigator.resetTo(std::make_unique<ScreenState>(QStringLiteral("test/Blank.qml")));
        EXPECT_TRUE(waitUntil([&] { return screen_.isNull(); })) << "a workspace flow outlived its test";
    }

    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    nuv::test::FakeAppLifecycleSource lifecycle;
    // Tests queue one script for each refresh whose answers matter. A refresh with nothing queued
    // still loads, as the first test shows.
    ScriptedChain chain;
    // The text of the connection failure to produce; while it has no value, connecting succeeds.
    std::optional<std::string> connectFailure;
    // Does not own the screen, which the navigator does. It turns null when the screen is
    // destroyed, and that is how the tests see the end of its life.
    QPointer<Phase6bWorkspaceScreen> screen_;
};

TEST_F(WorkspaceScreenTest, TheFirstFrameRestoresThenRefreshesAndShowsTheTabs) {
    // The checkpoint must be in the store before the first frame, since the start restores it. It
    // stands at stage 8, which the session line below has to name.
    wallet.store.seed(std::string(nuv::workspace::kTestSessionCheckpointKey),
                      nuv::workspace::fixtures::checkpointAtStakeYes().encode());
    // Built by hand because open() draws the frame at once, and the checks that follow need the
    // state between the push and that frame.
    auto screen = std::make_unique<Phase6bWorkspaceScreen>(wallet.context, chain.factory());
    Phase6bWorkspaceScreen* ws = screen.get();
    screen_ = ws;
    ui.navigator.push(std::move(screen));
    EXPECT_TRUE(ws->loading());
    EXPECT_FALSE(ws->hasDiagnostics());
    // Until the first refresh ends the body says it is loading, not that the
    // runtime state is unavailable.
    EXPECT_EQ(ws->emptyTitle(), "Loading the runtime state");
    EXPECT_EQ(ws->emptyMessage(), "Connecting to NUV-MAINNET and reading the runtime identity, the transaction "
                                  "journal and the first page of each list.");
    EXPECT_TRUE(chain.log.empty()) << "nothing before the first frame";
    ui.frames.frame();
    idle();

    EXPECT_TRUE(ws->dataLoaded());
    EXPECT_FALSE(ws->loading());
    EXPECT_TRUE(ws->canRefresh());
    EXPECT_EQ(ws->sections().size(), 7);
    EXPECT_EQ(ws->sessionLine(), "Controlled test session controlled-session-devnode-1 restored: stage 8 of 15 (Stake "
                                 "YES from Account A) is open.");
    EXPECT_TRUE(ws->sessionBlockReason().isEmpty());
    EXPECT_FALSE(ws->overview().isEmpty());
    EXPECT_FALSE(ws->diagnostics().value("json").toString().isEmpty());
}

TEST_F(WorkspaceScreenTest, ARefusedRestoreAndAFailedRefreshAreShown) {
    wallet.store.seed(std::string(nuv::workspace::kTestSessionCheckpointKey), "");
    // Set before open(), because the first refresh already connects while open() runs.
    connectFailure = "Nuv node is unavailable.";
    auto* ws = open();
    EXPECT_EQ(ws->sessionBlockReason(),
              "Stored controlled-session evidence could not be validated and was not restored: The session checkpoint "
              "is empty.");
    // The failure's own text comes through behind the "Bad state: " prefix, and the empty body
    // repeats the banner word for word.
    EXPECT_EQ(ws->bannerMessage(), "Bad state: Nuv node is unavailable.");
    EXPECT_EQ(ws->emptyTitle(), "Runtime state unavailable");
    EXPECT_EQ(ws->emptyMessage(), ws->bannerMessage());
    EXPECT_FALSE(ws->hasDiagnostics());
    EXPECT_TRUE(ws->overview().isEmpty());
    // A refused restore leaves the stored checkpoint as it was seeded: it is neither deleted nor
    // replaced.
    EXPECT_EQ(wallet.store.values().at(std::string(nuv::workspace::kTestSessionCheckpointKey)), "");
    // Refreshing again: loading while it runs, not the last failure.
    connectFailure.reset();
    ReadsScript slow;
    // The gate holds the refresh at its probe, so that the state in the middle of it can be looked
    // at for as long as the test needs.
    slow.probeGate = std::make_shared<nuv::platform::AsyncEvent>();
    chain.scripts.push_back(slow);
    ws->refresh();
    // Runs the event loop briefly so that the refresh gets under way before the checks.
    spinFor(5ms);
    EXPECT_TRUE(ws->loading());
    EXPECT_FALSE(ws->hasDiagnostics());
    EXPECT_EQ(ws->emptyTitle(), "Loading the runtime state");
    // Has to come before idle(), which would otherwise wait for a refresh that cannot end.
    slow.probeGate->fire();
    idle();
    EXPECT_TRUE(ws->dataLoaded());
}

TEST_F(WorkspaceScreenTest, ALegacyRuntimeShowsTheCompatibilityViewWithoutTabs) {
    ReadsScript legacy;
    legacy.diagnostics = diagnosticsOf(nuv::predictions::Phase6bCapabilityLevel::phase6aParticipant);
    chain.scripts.push_back(legacy);
    auto* ws = open();
    // The two flags differ here: the diagnostics were read, but at this capability level the lists
    // are not loaded. The page can then explain the runtime although dataLoaded() stays false.
    EXPECT_TRUE(ws->hasDiagnostics());
    EXPECT_FALSE(ws->dataLoaded());
    EXPECT_EQ(ws->compatibilityView().value("title"), "Legacy Phase 6A participant runtime");
    EXPECT_TRUE(ws->models().isEmpty());
}

// The Overview's "Connection" row follows the connection, not the last
// refresh: when the wallet closes it (a frame it cannot read), the row says
// so at once in home's words, and nothing connects again until a refresh.
TEST_F(WorkspaceScreenTest, TheOverviewsConnectionRowSaysAtOnceThatTheConnectionClosed) {
    auto* ws = open();
    // Looks the row up by its label, so the order of the rows does not matter. The fallback text
    // makes a missing row fail differently from a row with an empty value.
    const auto connectionRow = [&] {
        for (const QVariant& row : ws->overview().value("runtimeRows").toList()) {
            if (row.toMap().value("label") == "Connection") return row.toMap().value("value").toString();
        }
        return QStringLiteral("(no row)");
    };
    EXPECT_EQ(connectionRow(), "Connected");
    int told = 0;
    QObject::connect(ws, &Phase6bWorkspaceScreen::overviewChanged, [&] { ++told; });
    // A raw pointer into the current connection. It is for use before the disconnect only, since
    // the connection has no provider afterwards.
    auto* client = dynamic_cast<nuv::test::FakeRpcClient*>(wallet.context.connection().provider().get());
    ASSERT_NE(client, nullptr);
    // Of the two texts it is the second that reaches the row: "the wallet closed ..." gets a
    // capital letter, the prefix "Connection error: " and a closing full stop. The first is not
    // shown there.
    client->setState(nuv::rpc::RpcClient::ConnectionState::disconnected,
                     {"the node sent a frame the wallet cannot read: the JSON text nests deeper than 512 levels.",
                      "the wallet closed the connection because the node sent a frame the wallet cannot read (the "
                      "JSON text nests deeper than 512 levels)"});
    // Checked without running the event loop in between, so the signal must be sent from within
    // setState(). More than one signal is allowed.
    EXPECT_GE(told, 1) << "said at once";
    const QString closed = "Connection error: The wallet closed the connection because the node sent a frame the "
                           "wallet cannot read (the JSON text nests deeper than 512 levels).";
    EXPECT_EQ(connectionRow(), closed);
    // Gives an automatic reconnect time to happen, so that the next two checks would catch it.
    spinFor(20ms);
    EXPECT_EQ(connectionRow(), closed) << "nothing connects again by itself";
    EXPECT_EQ(wallet.context.connection().provider(), nullptr);
    EXPECT_TRUE(ws->dataLoaded()) << "the last refresh's data stays shown";

    // An explicit refresh goes back to the connection factory, which succeeds because
    // connectFailure has no value.
    ws->refresh();
    idle();
    EXPECT_EQ(connectionRow(), "Connected");
}

TEST_F(WorkspaceScreenTest, CopyDiagnosticsPutsTheJsonOnTheClipboardAndSaysSo) {
    auto* ws = open();
    ws->copyDiagnostics();
    // The copy is asynchronous, and its message marks the end of it. The failing copy further down
    // gives no such sign, so there the test waits with idle() and a short spin instead.
    ASSERT_TRUE(waitUntil([&] { return !ui.messenger.messages.isEmpty(); }));
    EXPECT_EQ(ui.messenger.messages, QStringList{"Diagnostics copied."});
    EXPECT_EQ(wallet.clipboard.contents, ws->diagnostics().value("json").toString());

    wallet.clipboard.failWrites = true;
    ws->copyDiagnostics();
    idle();
    spinFor(5ms);
    // Still the one message from the first copy.
    EXPECT_EQ(ui.messenger.messages.size(), 1) << "a failed copy says nothing";
}

TEST_F(WorkspaceScreenTest, AModelOpensItsDetailAndClosingItRefreshes) {
    ReadsScript script;
    nuv::predictions::Phase6bModel model;
    model.id = 4;
    model.owner = kDevAddress;
    model.governanceStatus = "Approved";
    script.models = pageOf<nuv::predictions::Phase6bModel>({model}, 0, 1);
    chain.scripts.push_back(script);
    auto* ws = open();
    // A refresh that gets a connection logs one "probe none", so counting these entries counts
    // refreshes.
    const auto probes = [&] { return std::count(chain.log.begin(), chain.log.end(), "probe none"); };
    EXPECT_EQ(probes(), 1);

    // The argument is a position in the loaded page, not a model id: position 0 opens the model
    // whose id is 4, hence the title "Model #4".
    ws->openModel(0);
    ASSERT_EQ(ui.view.pages.last(), "qml/predictions/ModelDetailPage.qml");
    auto* detail = qobject_cast<Phase6bModelDetailScreen*>(ui.navigator.top());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->title(), "Model #4");
    ui.navigator.pop();
    // Both conditions are needed, because the probe is logged while the refresh is still running.
    ASSERT_TRUE(waitUntil([&] { return probes() == 2 && !ws->loading(); }));
    ws->openModel(5);  // no such model on the page
    EXPECT_EQ(ui.view.pages.last(), "qml/predictions/WorkspacePage.qml");
}

TEST_F(WorkspaceScreenTest, LeavingMidRefreshIsSafeAndInstallsNothing) {
    auto gate = std::make_shared<nuv::platform::AsyncEvent>();
    // The workspace is built by hand here because open() waits for the start to finish, which
    // cannot happen while this gate is shut.
    chain.scripts.push_back(ReadsScript::gated(gate, "late"));
    auto screen = std::make_unique<Phase6bWorkspaceScreen>(wallet.context, chain.factory());
    screen_ = screen.get();
    ui.navigator.push(std::move(screen));
    ui.frames.frame();
    // Makes sure that the refresh is past connecting before the screen is popped; the short spin
    // after it lets the refresh go on to the gated probe.
    ASSERT_TRUE(waitUntil([&] { return wallet.context.hasConnection() && wallet.context.connection().api(); }));
    spinFor(10ms);
    ui.navigator.pop();
    // Popping takes the screen off the stack but does not destroy it while the refresh still runs.
    // It goes only once the gate has fired and the refresh has ended.
    EXPECT_FALSE(screen_.isNull()) << "kept while its refresh holds it";
    gate->fire();
    EXPECT_TRUE(waitUntil([&] { return screen_.isNull(); }));
    // The probe had begun before the pop. A refresh that carried on after it would have logged
    // further reads here.
    EXPECT_EQ(chain.log, std::vector<std::string>{"probe none"});
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
}

TEST_F(WorkspaceScreenTest, LifecycleEventsReachTheWorkspaceOnlyWhileItIsShown) {
    auto* ws = open();
    int cleared = 0;
    QObject::connect(ws, &Phase6bWorkspaceScreen::modelSearchCleared, [&] { ++cleared; });
    ws->setModelSearchText("abc");
    lifecycle.send(nuv::platform::AppLifecycleEvent::hidden);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(ws->modelSearchText(), "");
    // Hiding the app clears the text in the search field, but the query held by the state stays:
    // the field is empty while modelQuery() is still "abc".
    EXPECT_EQ(ws->state().modelQuery(), "abc");
    ws->setModelSearchText("def");
    ui.navigator.pop();
    // Only the local counter is read after the pop, since the screen may already be destroyed. The
    // count staying at 1 shows that "def" was not cleared by this event.
    lifecycle.send(nuv::platform::AppLifecycleEvent::paused);
    EXPECT_EQ(cleared, 1);
}

TEST_F(WorkspaceScreenTest, PagingNamesItsListsAndTheRefreshButtonWaits) {
    auto* ws = open();
    ws->nextPage("markets");
    EXPECT_FALSE(ws->canRefresh()) << "a refresh runs";
    idle();
    // One page on from the start: the offset goes from 0 to 25.
    EXPECT_EQ(ws->state().offset(nuv::workspace::Phase6bPagedList::markets), 25);
    // An unknown list name starts no refresh, so nothing is loading right after the call.
    ws->nextPage("nonsense");
    EXPECT_FALSE(ws->loading());
    // Set directly, with no refresh running, to show that an action in progress is enough by
    // itself to disable the button.
    ws->state().setActionInProgress(true);
    EXPECT_FALSE(ws->canRefresh());
}

TEST_F(WorkspaceScreenTest, VerifyRunsTheJournalVerificationAndTheLatestReceiptOpens) {
    using S = nuv::predictions::TransactionLifecycleState;
    const auto record = nuv::test::recordIn(S::unknownNeedsVerification, nuv::test::at(1), "1");
    // Written through a journal over the same store that the workspace reads, and before open(),
    // so that the first refresh finds the record and offers it for verification.
    runTask(nuv::predictions::Phase6bTransactionJournal(wallet.store, wallet.context.engine).upsert(record));
    Phase6bWorkspaceScreen* w = open();
    ASSERT_EQ(w->state().verifyTiles().size(), 1u);
    const int refreshes = int(chain.log.size());

    w->verify(QString::fromStdString(record.id()));
    // Read before the event loop runs again: the flag must be set inside verify() itself, or a
    // second press could start another action.
    EXPECT_TRUE(w->state().actionInProgress()) << "busy from its first moment";
    idle();
    EXPECT_FALSE(w->state().actionInProgress());
    // the fake node answers its health check only: the chain identity is unreadable
    EXPECT_EQ(ui.messenger.messages.back(), "Verification is inconclusive. Do not resubmit.");
    EXPECT_GT(int(chain.log.size()), refreshes) << "refreshed";

    ASSERT_TRUE(w->state().latestRecord());
    w->openLatestReceipt();
    const auto* receipt = qobject_cast<nuv::ui::FinalizedTransactionReceiptScreen*>(ui.navigator.top());
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->record().id(), record.id());
    ui.navigator.pop();
    EXPECT_TRUE(waitUntil([&] { return ui.navigator.top() == screen_.data(); }));
}

// The prompts of the action path, recorded; every dialog cancelled and every
// authentication refused.
struct RecordedPrompts : nuv::workspace::Phase6bActionPrompts {
    // Pointers to vectors that belong to the test. The prompts object is moved into the screen, so
    // the test could not read results kept inside it.
    std::vector<nuv::workspace::Phase6bStakeAmountDialog>* amounts;
    std::vector<std::string>* asked;
    RecordedPrompts(std::vector<nuv::workspace::Phase6bStakeAmountDialog>& a, std::vector<std::string>& l)
        : amounts(&a), asked(&l) {}
    QCoro::Task<bool> authenticate(std::string reason, std::shared_ptr<nuv::platform::PromptDismissal>) override {
        // The reason is kept behind a fixed prefix, so a test can tell an authentication from
        // other prompts. Returning false ends an action at its first authentication.
        asked->push_back("authenticate " + reason);
        co_return false;
    }
    QCoro::Task<std::optional<nuv::workspace::BigInt>> askAmount(
        nuv::workspace::Phase6bStakeAmountDialog dialog) override {
        // Keeps the whole dialog so that a test can check its title and limits. Returning no
        // amount is how the user's cancel is reported.
        amounts->push_back(dialog);
        co_return std::nullopt;
    }
    QCoro::Task<bool> review(nuv::workspace::Phase6bLiveCallConfirmationDialog) override {
        asked->push_back("review");
        co_return false;
    }
    QCoro::Task<std::optional<nuv::workspace::Phase6bSettlementChoice>> askSettlement(bool finalize) override {
        asked->push_back(finalize ? "finalize" : "propose");
        co_return std::nullopt;
    }
    QCoro::Task<> openReceipt(nuv::predictions::TransactionLifecycleRecord, std::optional<std::string>) override {
        asked->push_back("receipt");
        co_return;
    }
};

// The program's live submission shows in every workspace, one opened while it
// ran too, counting down once the node has it; its end refreshes them.
TEST_F(WorkspaceScreenTest, TheLiveSubmissionShowsInTheWorkspaceAndItsEndRefreshesIt) {
    using nuv::predictions::TransactionLifecycleState;
    auto* ws = open();
    EXPECT_EQ(ws->submission().value("active"), false);
    nuv::workspace::Phase6bLiveSubmission& live = wallet.context.liveSubmission;
    int notified = 0;
    QObject::connect(ws, &Phase6bWorkspaceScreen::submissionChanged, [&] { ++notified; });
    live.begin("AiPredictions.stake_on_prediction_outcome_side");
    live.setRecord(nuv::test::recordIn(TransactionLifecycleState::submitted));
    live.setDeadline(wallet.clock.now() + 180s);
    // The values are a snapshot: the map has to be fetched again after the clock moves, as is done
    // below.
    QVariantMap shown = ws->submission();
    EXPECT_EQ(shown.value("active"), true);
    EXPECT_EQ(shown.value("title"), "Submitting AiPredictions.stake_on_prediction_outcome_side");
    EXPECT_EQ(shown.value("record"), "Journal record: submitted");
    EXPECT_EQ(shown.value("timeLeft"), "Time left before the deadline: 3 min 0 s.");
    EXPECT_GT(notified, 0);
    wallet.clock.advance(65s);
    // 180 s less the 65 s that passed leaves 115 s, which is 1 min 55 s.
    EXPECT_EQ(ws->submission().value("timeLeft"), "Time left before the deadline: 1 min 55 s.");

    const auto probes = [&] { return std::count(chain.log.begin(), chain.log.end(), "probe none"); };
    // The count is taken before end(), so that only a refresh caused by the end is measured.
    const auto before = probes();
    live.end();
    idle();
    EXPECT_EQ(ws->submission().value("active"), false);
    EXPECT_EQ(probes(), before + 1) << "refreshed once it ended";
}

// Opened again while another workspace's submission runs: it counts down on
// the program's clock from its first moment, and when the submission ends
// unseen by its own screen, this one refreshes and opens the receipt.
TEST_F(WorkspaceScreenTest, AWorkspaceOpenedAgainCountsDownAndOpensTheReceipt) {
    using nuv::predictions::TransactionLifecycleState;
    const std::string call = "AiPredictions.stake_on_prediction_outcome_side";
    nuv::workspace::Phase6bLiveSubmission& live = wallet.context.liveSubmission;
    // Begun before open(), so the workspace gets no signal of the start and has to pick up the
    // running submission from the shared object.
    live.begin(call);
    live.setRecord(nuv::test::recordIn(TransactionLifecycleState::submitted));
    live.setDeadline(wallet.clock.now() + 180s);
    auto* ws = open();
    int notified = 0;
    QObject::connect(ws, &Phase6bWorkspaceScreen::submissionChanged, [&] { ++notified; });
    // Advanced in three steps of one second because each step should give one notification. The
    // time left is then 180 - 3 = 177 s, or 2 min 57 s.
    for (int second = 0; second < 3; ++second) wallet.clock.advance(1s);
    EXPECT_EQ(notified, 3) << "the view is told each second, with nothing else changing";
    EXPECT_EQ(ws->submission().value("timeLeft"), "Time left before the deadline: 2 min 57 s.");

    // Opens the receipt when the submission finishes, so it must exist before finish() is called.
    nuv::ui::SubmissionOutcomeTeller teller(wallet.context, ui.navigator);
    const auto probes = [&] { return std::count(chain.log.begin(), chain.log.end(), "probe none"); };
    const auto before = probes();
    const auto record = nuv::test::recordIn(TransactionLifecycleState::succeeded);
    live.finish(nuv::workspace::Phase6bSubmissionOutcome{call, record, std::nullopt}, false);
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<nuv::ui::FinalizedTransactionReceiptScreen*>(ui.navigator.top()) != nullptr;
    }));
    const auto* receipt = qobject_cast<nuv::ui::FinalizedTransactionReceiptScreen*>(ui.navigator.top());
    EXPECT_EQ(receipt->record().id(), record.id());
    EXPECT_EQ(receipt->statusText(), "Succeeded and finalized");
    // Counted as soon as the receipt is on top, without waiting further, so the refresh must have
    // probed before the receipt was pushed.
    EXPECT_EQ(probes(), before + 1) << "refreshed once, before the receipt";
    EXPECT_FALSE(live.inView());
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
    ui.navigator.pop();
    // Waits for whatever the return to the workspace started, before the teller goes out of scope.
    idle();
}

// A dialog open over the workspace stays where it is: the outcome is a
// message above it, not a receipt pushed under it.
TEST_F(WorkspaceScreenTest, AnOutcomeEndingUnderAnOpenDialogIsAMessage) {
    using nuv::predictions::TransactionLifecycleState;
    const std::string call = "AiPredictions.stake_on_prediction_outcome_side";
    nuv::workspace::Phase6bLiveSubmission& live = wallet.context.liveSubmission;
    auto* ws = open();
    nuv::ui::SubmissionOutcomeTeller teller(wallet.context, ui.navigator);
    // The dialogs and the owner are parameters because a coroutine copies its parameters into its
    // frame, while captures would stay in the lambda object.
    auto confirm = [](nuv::ui::Dialogs* dialogs, ScreenState* owner) -> QCoro::Task<void> {
        co_await dialogs->confirm(nuv::ui::ConfirmOptions{QStringLiteral("Remove?"), QStringLiteral("Sure?")}, owner);
    };
    auto asking = confirm(ws->dialogs(), ws);
    // The dialog must really be open before the submission finishes, or the outcome would take the
    // path to the receipt.
    ASSERT_TRUE(waitUntil([&] { return !ui.dialogs.openDialogs().empty(); }));

    live.begin(call);
    live.finish(nuv::workspace::Phase6bSubmissionOutcome{
                    call, nuv::test::recordIn(TransactionLifecycleState::succeeded), std::nullopt},
                false);
    ASSERT_TRUE(waitUntil([&] { return !ui.messenger.messages.isEmpty(); }));
    EXPECT_EQ(ui.messenger.messages,
              QStringList{QString::fromStdString("Live transaction " + call + ": Succeeded and finalized.")});
    EXPECT_EQ(ui.navigator.top(), ws);
    EXPECT_EQ(ui.dialogs.openDialogs().size(), 1u);
    // Giving the message uses the outcome up, so it is not told a second time later.
    EXPECT_FALSE(live.waitingOutcome());
    // Closing the dialog lets the suspended confirm() return; without that, runTask() would wait
    // for an answer that never comes.
    ui.dialogs.closeAll();
    runTask(std::move(asking));
}

TEST_F(WorkspaceScreenTest, TheMarketButtonsRunTheActionPath) {
    using nuv::workspace::Phase6bActionPath;
    nuv::predictions::Phase6bMarket market;
    market.tokenId = 7;
    market.settlementStatus = "NotStarted";
    nuv::predictions::Phase6bPosition position;
    position.tokenId = 7;
    position.side = "No";
    // The numbers differ on purpose in what they limit: the position of 5 caps the unstake, the
    // minimum stake of 3 is the floor of the stake, and the free balance of 40 is what the stake
    // dialog shows.
    position.amount = 5;
    nuv::predictions::Phase6bChainConfiguration configuration;
    configuration.stakingEnabled = true;
    configuration.minStake = 3;
    ReadsScript script;
    script.configuration = configuration;
    script.diagnostics.activeAccount = kDevAddress;
    script.diagnostics.freeBalanceBaseUnits = nuv::predictions::BigInt(40);
    script.markets = pageOf<nuv::predictions::Phase6bMarket>({market}, 0, 1);
    script.positions = pageOf<nuv::predictions::Phase6bPosition>({position}, 0, 1);
    chain.scripts.push_back(script);

    chain.scripts.push_back(script);  // the refresh after the account is added

    std::vector<nuv::workspace::Phase6bStakeAmountDialog> amounts;
    std::vector<std::string> asked;
    // Built by hand to pass in the recording prompts, so no real dialog or authentication is
    // shown.
    auto screen = std::make_unique<Phase6bWorkspaceScreen>(wallet.context, chain.factory(),
                                                           nuv::workspace::Phase6bActionChainFactory{},
                                                           std::make_unique<RecordedPrompts>(amounts, asked));
    screen_ = screen.get();
    ui.navigator.push(std::move(screen));
    ui.frames.frame();
    idle();
    Phase6bWorkspaceScreen* ws = screen_;
    ASSERT_TRUE(ws->dataLoaded());

    // Without an account the path's first gate stops the claim.
    ws->claim("7");
    idle();
    ASSERT_FALSE(ui.messenger.messages.isEmpty());
    EXPECT_EQ(ui.messenger.messages.back(), QString::fromUtf8(Phase6bActionPath::kSelectAccount));
    EXPECT_TRUE(asked.empty()) << "stopped before any authentication";

    runTask(wallet.accounts.addAccount("bottom drive obey lake curtain smoke basket hold race lonely fit walk", "Dev"));
    ws->refresh();
    idle();
    // The calls below look their position up in this page, so without it the test would prove
    // nothing.
    ASSERT_TRUE(ws->state().positionsPage() && !ws->state().positionsPage()->items.empty());

    ws->stake("7", "No");     // the side it holds
    ws->unstake("7");
    ws->stake("8", "No");     // not on the page
    ws->stake("7", "Maybe");  // no such side
    ws->unstake("8");
    ws->claim("x7");
    idle();
    // Of the six calls above only the first two ask for an amount. The others name a token that is
    // not on the page, an unknown side or an id that is not a number, and they stop without any
    // prompt.
    ASSERT_EQ(amounts.size(), 2u);
    EXPECT_EQ(amounts[0].title, "Stake NUVT");
    EXPECT_EQ(amounts[0].minimum, 3);
    EXPECT_EQ(amounts[0].balance.value(), 40);
    // A stake has a minimum but no maximum; the unstake below is capped at the 5 that the position
    // holds.
    EXPECT_FALSE(amounts[0].maximum);
    EXPECT_EQ(amounts[1].title, "Unstake No");
    ASSERT_TRUE(amounts[1].maximum);
    EXPECT_EQ(*amounts[1].maximum, 5);
    // Cancelling an amount dialog ends the action there, before any authentication.
    EXPECT_TRUE(asked.empty());

    // With one, the claim reaches the first authentication, refused here.
    const auto shown = ui.messenger.messages.size();
    ws->claim("7");
    idle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].starts_with("authenticate ")) << asked[0];
    EXPECT_EQ(ui.messenger.messages.size(), shown) << "a refusal says nothing";
    // A refused action must clear the busy flag too, or the workspace would stay blocked.
    EXPECT_FALSE(ws->state().actionInProgress());
}

TEST_F(WorkspaceScreenTest, ARestoredSessionGatesTheActionPathAndVerifyRecordsItsStage) {
    namespace fx = nuv::workspace::fixtures;
    using nuv::workspace::Phase6bPendingCallEvidence;
    using nuv::workspace::Phase6bTestSessionCheckpoint;
    wallet.clock.set(nuv::platform::WallTime(std::chrono::seconds(1'740'900'000)));  // after the session's stages
    // Stage 8's stake, journaled as succeeded, still pending in the checkpoint.
    const auto record =
        fx::sessionCallRecord(fx::SessionCall{}, fx::stageTime(nuv::workspace::Phase6bTestStage::stakeYesFromAccountA));
    runTask(nuv::predictions::Phase6bTransactionJournal(wallet.store, wallet.context.engine).upsert(record));
    auto args = fx::checkpointWithPendingStake().fields();
    // The pending call carries the id of the record just journaled. This link lets the
    // verification match the journal's final state to the stage that waits for it.
    args.pendingCalls = {Phase6bPendingCallEvidence({.arguments = {{"token_id", "0"}, {"side", "Yes"},
                                                                   {"amount", "1000000000000000000"}},
                                                     .callName = "stake_on_prediction_outcome_side",
                                                     .callPath = "AiPredictions.stake_on_prediction_outcome_side",
                                                     .feeBaseUnits = nuv::workspace::BigInt(1000),
                                                     .recordId = record.id()})};
    wallet.store.seed(std::string(nuv::workspace::kTestSessionCheckpointKey),
                      Phase6bTestSessionCheckpoint(std::move(args)).encode());
    // Added before the claim, which would otherwise stop at the missing account and never reach
    // the session's gate.
    runTask(wallet.accounts.addAccount("bottom drive obey lake curtain smoke basket hold race lonely fit walk", "A"));
    Phase6bWorkspaceScreen* w = open();

    w->claim("0");
    idle();
    ASSERT_FALSE(ui.messenger.messages.isEmpty());
    EXPECT_EQ(ui.messenger.messages.back(),
              "A prior controlled transaction still needs its session evidence reconciled. Use Verify in Diagnostics; "
              "do not resubmit.");

    // The journal already holds this record as succeeded, so verifying only has to carry that
    // result into the session. Nothing is submitted again.
    w->verify(QString::fromStdString(record.id()));
    idle();
    EXPECT_EQ(ui.messenger.messages.back(),
              "The durable terminal journal record was applied to the controlled session without resubmitting.");
    // Decoded from the store rather than read from the screen, so this proves that the new stage
    // was saved.
    const auto stored = Phase6bTestSessionCheckpoint::decode(
        wallet.store.values().at(std::string(nuv::workspace::kTestSessionCheckpointKey)));
    // The recorded stake is the eighth record and the last one. It passes, and its pending call is
    // removed, so it no longer holds up further actions.
    ASSERT_EQ(stored.session().records().size(), 8u);
    EXPECT_EQ(stored.session().records().back().result(), nuv::workspace::Phase6bTestOutcome::pass);
    EXPECT_TRUE(stored.fields().pendingCalls.empty());
}

}  // namespace

}  // namespace workspace_screen_test
