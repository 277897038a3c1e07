// The workspace screen over the real navigator and wallet objects, with each
// refresh's chain reads scripted.

#include "support/fake_ui.h"
#include "support/session_fixtures.h"
#include "support/wallet_context.h"
#include "support/workspace_rig.h"
#include "ui/predictions/workspace_screen.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace nuv::test::workspace;
using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::test::waitUntil;
using nuv::ui::Phase6bModelDetailScreen;
using nuv::ui::Phase6bWorkspaceScreen;
using nuv::ui::ScreenState;

class WorkspaceScreenTest : public ::testing::Test {
protected:
    WorkspaceScreenTest() {
        wallet.connectionFactory = [this] { return healthyProvider(&connectFailure); };
        wallet.context.lifecycle = &lifecycle;
        ui.show(std::make_unique<ScreenState>(QStringLiteral("test/Home.qml")));
    }

    // The workspace pushed over the home page, its first frame drawn and its
    // start (restore, first refresh) finished.
    Phase6bWorkspaceScreen* open() {
        auto screen = std::make_unique<Phase6bWorkspaceScreen>(wallet.context, chain.factory());
        screen_ = screen.get();
        ui.navigator.push(std::move(screen));
        ui.frames.frame();
        idle();
        return screen_;
    }

    void idle() {
        EXPECT_TRUE(waitUntil([&] { return screen_.isNull() || screen_->activeGuards() == 0; }))
            << "a flow of the workspace is still running";
    }

    void TearDown() override {
        ui.navigator.resetTo(std::make_unique<ScreenState>(QStringLiteral("test/Blank.qml")));
        EXPECT_TRUE(waitUntil([&] { return screen_.isNull(); })) << "a workspace flow outlived its test";
    }

    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    nuv::test::FakeAppLifecycleSource lifecycle;
    ScriptedChain chain;
    std::optional<std::string> connectFailure;
    QPointer<Phase6bWorkspaceScreen> screen_;
};

TEST_F(WorkspaceScreenTest, TheFirstFrameRestoresThenRefreshesAndShowsTheTabs) {
    wallet.store.seed(std::string(nuv::workspace::kTestSessionCheckpointKey),
                      nuv::workspace::fixtures::checkpointAtStakeYes().encode());
    auto screen = std::make_unique<Phase6bWorkspaceScreen>(wallet.context, chain.factory());
    Phase6bWorkspaceScreen* ws = screen.get();
    screen_ = ws;
    ui.navigator.push(std::move(screen));
    EXPECT_TRUE(ws->loading());
    EXPECT_FALSE(ws->hasDiagnostics());
    EXPECT_EQ(ws->emptyMessage(), "Connect to NUV-MAINNET and refresh.");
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
    connectFailure = "Nuv node is unavailable.";
    auto* ws = open();
    EXPECT_EQ(ws->sessionBlockReason(),
              "Stored controlled-session evidence could not be validated and was not restored: The session checkpoint "
              "is empty.");
    EXPECT_EQ(ws->bannerMessage(), "Bad state: Nuv node is unavailable.");
    EXPECT_EQ(ws->emptyMessage(), ws->bannerMessage());
    EXPECT_FALSE(ws->hasDiagnostics());
    EXPECT_TRUE(ws->overview().isEmpty());
    EXPECT_EQ(wallet.store.values().at(std::string(nuv::workspace::kTestSessionCheckpointKey)), "");
}

TEST_F(WorkspaceScreenTest, ALegacyRuntimeShowsTheCompatibilityViewWithoutTabs) {
    ReadsScript legacy;
    legacy.diagnostics = diagnosticsOf(nuv::predictions::Phase6bCapabilityLevel::phase6aParticipant);
    chain.scripts.push_back(legacy);
    auto* ws = open();
    EXPECT_TRUE(ws->hasDiagnostics());
    EXPECT_FALSE(ws->dataLoaded());
    EXPECT_EQ(ws->compatibilityView().value("title"), "Legacy Phase 6A participant runtime");
    EXPECT_TRUE(ws->models().isEmpty());
}

TEST_F(WorkspaceScreenTest, CopyDiagnosticsPutsTheJsonOnTheClipboardAndSaysSo) {
    auto* ws = open();
    ws->copyDiagnostics();
    ASSERT_TRUE(waitUntil([&] { return !ui.messenger.messages.isEmpty(); }));
    EXPECT_EQ(ui.messenger.messages, QStringList{"Diagnostics copied."});
    EXPECT_EQ(wallet.clipboard.contents, ws->diagnostics().value("json").toString());

    wallet.clipboard.failWrites = true;
    ws->copyDiagnostics();
    idle();
    spinFor(5ms);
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
    const auto probes = [&] { return std::count(chain.log.begin(), chain.log.end(), "probe none"); };
    EXPECT_EQ(probes(), 1);

    ws->openModel(0);
    ASSERT_EQ(ui.view.pages.last(), "qml/predictions/ModelDetailPage.qml");
    auto* detail = qobject_cast<Phase6bModelDetailScreen*>(ui.navigator.top());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->title(), "Model #4");
    ui.navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return probes() == 2 && !ws->loading(); }));
    ws->openModel(5);  // no such model on the page
    EXPECT_EQ(ui.view.pages.last(), "qml/predictions/WorkspacePage.qml");
}

TEST_F(WorkspaceScreenTest, LeavingMidRefreshIsSafeAndInstallsNothing) {
    auto gate = std::make_shared<nuv::platform::AsyncEvent>();
    chain.scripts.push_back(ReadsScript::gated(gate, "late"));
    auto screen = std::make_unique<Phase6bWorkspaceScreen>(wallet.context, chain.factory());
    screen_ = screen.get();
    ui.navigator.push(std::move(screen));
    ui.frames.frame();
    ASSERT_TRUE(waitUntil([&] { return wallet.context.hasConnection() && wallet.context.connection().api(); }));
    spinFor(10ms);
    ui.navigator.pop();
    EXPECT_FALSE(screen_.isNull()) << "kept while its refresh holds it";
    gate->fire();
    EXPECT_TRUE(waitUntil([&] { return screen_.isNull(); }));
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
    EXPECT_EQ(ws->state().modelQuery(), "abc");
    ws->setModelSearchText("def");
    ui.navigator.pop();
    lifecycle.send(nuv::platform::AppLifecycleEvent::paused);
    EXPECT_EQ(cleared, 1);
}

TEST_F(WorkspaceScreenTest, PagingNamesItsListsAndTheRefreshButtonWaits) {
    auto* ws = open();
    ws->nextPage("markets");
    EXPECT_FALSE(ws->canRefresh()) << "a refresh runs";
    idle();
    EXPECT_EQ(ws->state().offset(nuv::workspace::Phase6bPagedList::markets), 25);
    ws->nextPage("nonsense");
    EXPECT_FALSE(ws->loading());
    ws->state().setActionInProgress(true);
    EXPECT_FALSE(ws->canRefresh());
}

}  // namespace
