// The network and release screen's state without a window: the progress card
// before the first load, the diagnostics of a compatible and an incompatible
// runtime, failures, two quick refreshes and the official links.

#include "support/fake_runtime_node.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/screens/production_information_screen.h"
#include "support/wallet_test_support.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace production_information_screen_test {

namespace {

using namespace std::chrono_literals;
using nuv::rpc::Json;
using nuv::test::FakeReply;
using nuv::test::FakeRuntimeNode;
using nuv::test::spinFor;
using nuv::ui::ProductionInformationScreen;

// Runs the screen's load against a fake node and reads back the state it offers to QML: loadState,
// heading, rows and failure text. The harness shows the screen and delivers frames by hand, the
// wallet context makes its provider from the factory set here, and the node answers requests from
// a table keyed by label. A load begins with the first frame or with refresh() and ends on the
// event loop, so a test changes the node's answers first, then starts the load, then settles
// before it reads results.
class ReleaseScreenTest : public ::testing::Test {
protected:
    // Member initialisation is over when this body runs, so node can already hand out its factory.
    ReleaseScreenTest() { wallet.connectionFactory = node.providerFactory(); }

    // The screen after its first frame, once its load has ended (bounded
    // generously: the fake node answers from the event loop).
    ProductionInformationScreen* start(nuv::ui::AppContext* context = nullptr) {
        auto* screen = ui.show(std::make_unique<ProductionInformationScreen>(context ? *context : wallet.context));
        // The load waits for this frame; without it settle() would run to its bound.
        ui.frames.frame();
        settle(*screen);
        return screen;
    }

    static void settle(const ProductionInformationScreen& screen) {
        // At most 1000 spins of 5 ms, about 5 s. Running out of them fails nothing here, so
        // callers check loadState themselves.
        for (int i = 0; i < 1000 && screen.loadState() == "loading"; ++i) spinFor(5ms);
    }

    // Joins each row as "label: value", so one list comparison covers labels, values and order.
    static QStringList rowTexts(const ProductionInformationScreen& s) {
        QStringList out;
        for (const auto& row : s.rows()) {
            const auto map = row.toMap();
            out.append(map.value("label").toString() + ": " + map.value("value").toString());
        }
        return out;
    }

    nuv::test::UiHarness ui;
    FakeRuntimeNode node;
    nuv::test::WalletContext wallet;
};

TEST_F(ReleaseScreenTest, ProgressFirstThenTheCompatibleNetwork) {
    auto* screen = ui.show(std::make_unique<ProductionInformationScreen>(wallet.context));
    EXPECT_EQ(screen->loadState(), "loading") << "before the first load starts";
    EXPECT_FALSE(wallet.context.hasConnection()) << "nothing before the first frame";
    ui.frames.frame();
    // The frame has started the load, but the answers need the event loop, which has not run
    // since.
    EXPECT_EQ(screen->loadState(), "loading");
    settle(*screen);

    EXPECT_EQ(screen->loadState(), "done");
    EXPECT_TRUE(screen->compatible());
    EXPECT_EQ(screen->heading(), "Compatible Nuv network");
    EXPECT_EQ(screen->blockedNotice(), "");
    EXPECT_EQ(rowTexts(*screen),
              (QStringList{"Connection: Online", "Endpoint: wss://127.0.0.1:9944/", "Chain: Nuv Development",
                           "Genesis hash: " + QString::fromStdString(FakeRuntimeNode::kGenesis), "Runtime: nuv v9",
                           "Transaction version: 1", "Latest finalized block: 24", "AI Predictions storage: 3",
                           "Compatibility: Phase 6B participant mode is compatible."}));
    // Without an active account the probe reads no account.
    ASSERT_TRUE(screen->diagnostics());
    EXPECT_FALSE(screen->diagnostics()->activeAccount);
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
}

TEST_F(ReleaseScreenTest, TheActiveAccountIsProbedToo) {
    // The account must be in place before start(), because the probe takes the active account
    // during the load.
    nuv::test::seedAccounts(wallet.store, wallet.accounts,
                            {{nuv::wallet::WalletAccount{"acc1", "Dev", nuv::test::kDevAddress}, std::nullopt}});
    auto* screen = start();
    ASSERT_EQ(screen->loadState(), "done");
    EXPECT_EQ(screen->diagnostics()->activeAccount, nuv::test::kDevAddress);
    EXPECT_EQ(screen->diagnostics()->accountNonce, 0);
}

TEST_F(ReleaseScreenTest, RuntimeVariantsShowEveryRow) {
    struct Case {
        const char* label;
        FakeReply reply;
        bool compatible;
        const char* changedRow;
    };
    // Each case changes a single answer. A syncing node stays compatible, while a newer runtime or
    // an absent storage version blocks signed actions.
    const std::vector<Case> cases = {
        {"state_getRuntimeVersion", FakeReply::result(FakeRuntimeNode::version(10)), false,
         "Compatibility: The runtime is newer than the reviewed wallet binding. Expected: 8 or 9. Observed: 10."},
        {"system_health", FakeReply::result(Json{{"peers", 0}, {"isSyncing", true}}), true, "Connection: Syncing"},
        {"storageVersion", FakeReply::result(nullptr), false, "AI Predictions storage: Unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        node.answers.at(c.label) = c.reply;
        auto* screen = start();
        ASSERT_EQ(screen->loadState(), "done");
        EXPECT_EQ(screen->compatible(), c.compatible);
        EXPECT_EQ(screen->heading(), c.compatible ? "Compatible Nuv network" : "Read-only: incompatible runtime");
        EXPECT_EQ(screen->blockedNotice(),
                  c.compatible ? QString()
                               : "Signed AI Prediction actions are blocked. Diagnostics remain available so runtime "
                                 "drift can be reviewed safely.");
        const QStringList rows = rowTexts(*screen);
        // The row count does not depend on compatibility: a missing value shows as "Unavailable"
        // and its row stays.
        EXPECT_EQ(rows.size(), 9);
        EXPECT_TRUE(rows.contains(c.changedRow)) << rows.join("\n").toStdString();
        // Assigns the default answers back into the same node, so the next case again differs in
        // one label only.
        node = FakeRuntimeNode();
    }
}

TEST_F(ReleaseScreenTest, FailuresShowTheirTextOnce) {
    node.answers.at("system_chain") = FakeReply::error(-32000, "boom");
    auto* screen = start();
    EXPECT_EQ(screen->loadState(), "failed");
    // The text names the call that failed; the node's own "boom" does not appear in it.
    EXPECT_EQ(screen->failureText(), "Bad state: system_chain returned an invalid RPC response.");
    EXPECT_TRUE(screen->rows().isEmpty());

    // The provider keeps "Bad state: ..." already; the card shows it once.
    nuv::test::WalletContext other;
    other.connectionFactory = [] { return std::make_unique<nuv::wallet::NuvWalletProvider>("ws://127.0.0.1:1/"); };
    auto* offline = start(&other.context);
    EXPECT_EQ(offline->loadState(), "failed");
    EXPECT_EQ(offline->failureText(), "Bad state: Nuv Wallet requires a valid secure wss:// endpoint.");

    // The failure card's refresh starts again from progress.
    node.answers.at("system_chain") = FakeReply::result("Nuv Development");
    auto* again = start();
    EXPECT_EQ(again->loadState(), "done");
}

TEST_F(ReleaseScreenTest, TwoQuickRefreshesShowOnlyTheSecond) {
    int chainRequests = 0;
    // The hook runs before the answer is looked up, so it sets the reply to the very request that
    // triggered it. The first request is answered after 200 ms and the second at once, which
    // brings the older reply in after the newer load has finished.
    node.onRequest = [&](const std::string& label) {
        if (label != "system_chain") return;
        ++chainRequests;
        node.answers.at(label) =
            chainRequests == 1 ? FakeReply::result("First").after(200ms) : FakeReply::result("Second");
    };
    // No frame is delivered in this test, so the first-frame load does not add a request and the
    // count below is exactly the two refreshes.
    auto* screen = ui.show(std::make_unique<ProductionInformationScreen>(wallet.context));
    screen->refresh();
    screen->refresh();
    settle(*screen);
    ASSERT_EQ(screen->loadState(), "done");
    EXPECT_EQ(screen->diagnostics()->chainName, "Second");
    spinFor(400ms);  // the first answer comes 200 ms after its request
    EXPECT_EQ(chainRequests, 2);
    // If the late reply were applied, the name would have turned into "First" by now.
    EXPECT_EQ(screen->diagnostics()->chainName, "Second") << "the replaced load ended unseen";

    // A refresh shows progress until its load ends.
    screen->refresh();
    EXPECT_EQ(screen->loadState(), "loading");
    EXPECT_TRUE(screen->rows().isEmpty());
    settle(*screen);
    EXPECT_EQ(screen->loadState(), "done");
}

TEST_F(ReleaseScreenTest, ClosingWhileLoadingShowsNothing) {
    // The 50 ms delay keeps the load in flight while the navigator drops the screen; the 100 ms
    // spin below outlasts it, so a late failure would have had time to show a message.
    node.answers.at("system_chain") = FakeReply::error(-32000, "boom").after(50ms);
    auto* screen = ui.show(std::make_unique<ProductionInformationScreen>(wallet.context));
    ui.frames.frame();
    EXPECT_EQ(screen->loadState(), "loading");
    // The navigator owns the screen, so the raw pointer is not used after this.
    ui.navigator.resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("test/Other.qml")));
    spinFor(100ms);
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
}

TEST_F(ReleaseScreenTest, LinksOpenOutsideOrSayTheyCannot) {
    auto* screen = start();
    QStringList labels;
    for (const auto& link : screen->links()) labels.append(link.toMap().value("label").toString());
    EXPECT_EQ(labels, (QStringList{"Website", "Privacy policy", "Support", "Terms of use", "Support email"}));

    // The index follows the order of the labels above: 0 is the website, 4 the support email.
    nuv::test::runTask(screen->openLinkFlow(0));
    ASSERT_EQ(wallet.links.opened.size(), 1u);
    EXPECT_EQ(wallet.links.opened[0].toString(), nuv::ui::officialLinks()[0].link);
    EXPECT_TRUE(ui.messenger.messages.isEmpty());

    // The fake still records the link when it reports failure, so the last opened entry can be
    // checked along with the message.
    wallet.links.result = false;
    nuv::test::runTask(screen->openLinkFlow(4));
    EXPECT_EQ(wallet.links.opened.back().scheme(), "mailto");
    EXPECT_EQ(ui.messenger.messages, QStringList{"Could not open " + nuv::ui::officialLinks()[4].link});
}

}  // namespace

}  // namespace production_information_screen_test
