// A restored controlled session advanced by the live actions themselves,
// against the local test node, through the workspace as the program composes
// it: from the stage-8 checkpoint Account A stakes YES and Account B NO, from
// the stage-13 checkpoint A claims, and a stake whose watch falls silent
// stays pending, also over a restart, until Verify settles it. Every
// checkpoint the workspace writes is decoded again from the stored text.

#include "support/session_fixtures.h"
#include "support/session_node.h"
#include "support/session_workspace.h"

#include "predictions/enum_names.h"
#include "predictions/journal.h"
#include "support/devnode_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace session_evidence_e2e_test {

namespace {

using namespace nuv;
using namespace nuv::workspace;
using namespace std::chrono_literals;
using nuv::predictions::TransactionLifecycleRecord;
using nuv::test::Devnode;
using S = nuv::predictions::TransactionLifecycleState;
using Stage = Phase6bTestStage;
using Side = nuv::test::SessionWorkspace::Side;

const std::string kPhraseA = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kPhraseB = "great issue force blade army liquid life alert cloud burger radar main";

// The store the program uses; every checkpoint written is decoded afresh
// from its text, and what it held is kept in order.
class CheckpointStore : public platform::MemorySecureStore {
public:
    struct Written {
        std::vector<std::string> pendingIds;
        std::size_t recorded = 0;
        bool baseline = false;
    };
    std::vector<Written> written;
    std::vector<std::string> undecodable;

    QCoro::Task<> writeAll(std::vector<platform::StoreEntry> entries) override {
        for (const auto& [key, value] : entries) {
            if (key != kTestSessionCheckpointKey || !value) continue;
            try {
                const auto c = Phase6bTestSessionCheckpoint::decode(*value);
                Written w{{}, c.session().records().size(), c.fields().marketTotals.has_value()};
                for (const auto& p : c.fields().pendingCalls) w.pendingIds.push_back(p.recordId());
                written.push_back(std::move(w));
            } catch (const std::exception& error) {
                undecodable.push_back(error.what());
            }
        }
        co_await platform::MemorySecureStore::writeAll(std::move(entries));
    }

    void put(const Phase6bTestSessionCheckpoint& checkpoint) {
        test::runTask(write(std::string(kTestSessionCheckpointKey), checkpoint.encode()));
        written.clear();
    }
    // The stored checkpoint, decoded and validated again.
    Phase6bTestSessionCheckpoint stored() {
        const auto text = test::runTask(read(std::string(kTestSessionCheckpointKey)));
        if (!text) throw std::runtime_error("no checkpoint stored");
        return Phase6bTestSessionCheckpoint::decode(*text);
    }
};

// One run of the program over the store: its engine state, accounts,
// connection and workspace; a restart is a new Program on the same store.
struct Program {
    Program(CheckpointStore& store, Devnode& node, std::chrono::milliseconds confirmationTimeout = 180s)
        : accounts(store, platform::SystemClock::instance()),
          provider(test::nodeProvider(node.url().toString().toStdString(), node.caFile())) {
        test::runTask(accounts.loadAccounts());
        if (accounts.accounts().empty()) {
            a = test::runTask(accounts.addAccount(kPhraseA, "Account A"));
            b = test::runTask(accounts.addAccount(kPhraseB, "Account B"));
        } else {
            a = accounts.accounts().at(0);
            b = accounts.accounts().at(1);
        }
        workspace = std::make_unique<test::SessionWorkspace>(test::SessionWorkspaceShared{
            store, platform::SystemClock::instance(), engine, accounts, *provider, confirmationTimeout});
        // What the screen shows at every change: the latest record's state and
        // whether its pending evidence is held.
        QObject::connect(&workspace->state(), &Phase6bWorkspaceScreenState::changed, [this] {
            const auto& latest = workspace->state().latestRecord();
            if (!latest) return;
            seen.push_back({latest->id(), latest->state(),
                            workspace->state().session().pendingCallEvidence.contains(latest->id())});
        });
    }
    ~Program() { workspace.reset(); }

    void use(const wallet::WalletAccount& account) { test::runTask(accounts.setActive(account.id)); }
    Phase6bWorkspaceScreenState& state() { return workspace->state(); }
    const Phase6bTestSession& session() { return *state().session().testSession; }

    struct Seen {
        std::string id;
        S state;
        bool pending;
    };
    predictions::EngineState engine;
    wallet::AccountManager accounts;
    std::unique_ptr<wallet::NuvWalletProvider> provider;
    wallet::WalletAccount a, b;
    std::unique_ptr<test::SessionWorkspace> workspace;
    std::vector<Seen> seen;
};

struct SessionNode {
    QTemporaryDir dir;
    Devnode node{Devnode::Options{test::sessionNodeArgs(dir.path())}};
    std::unique_ptr<rpc::JsonRpcClient> control = node.connect();
    std::size_t submissions() { return Devnode::control(*control, "dev_submitted").size(); }
};

// The pending evidence of the record is held from the moment it is journaled
// submitting until the run ends, and never before the runner signs.
void expectPendingWindow(const std::vector<Program::Seen>& seen, const std::string& id) {
    int held = 0;
    for (const auto& s : seen) {
        if (s.id != id) continue;
        if (s.state == S::awaitingAuthentication) {
            EXPECT_FALSE(s.pending) << "pending before signing";
        }
        if (s.state == S::submitting || s.state == S::submitted || s.state == S::inBlock || s.state == S::finalized) {
            EXPECT_TRUE(s.pending) << "no pending evidence while " << predictions::enumName(s.state);
            ++held;
        }
    }
    EXPECT_GE(held, 3) << "the record's broadcast and inclusion were seen";
}

// The writes of one session action, each decoded from its stored text: the
// evidence saved before the broadcast and kept until the stage was recorded
// without it.
void expectSavedBeforeBroadcast(const CheckpointStore& store, const std::string& id, std::size_t recordedBefore) {
    ASSERT_TRUE(store.undecodable.empty()) << ::testing::PrintToString(store.undecodable);
    const auto hook = std::find_if(store.written.begin(), store.written.end(), [&](const auto& c) {
        return c.pendingIds == std::vector<std::string>{id};
    });
    ASSERT_NE(hook, store.written.end()) << "the evidence was saved before the broadcast";
    EXPECT_EQ(hook->recorded, recordedBefore);
    EXPECT_TRUE(std::all_of(hook + 1, store.written.end() - 1, [&](const auto& c) { return !c.pendingIds.empty(); }))
        << "the evidence stays saved until the stage is recorded";
    EXPECT_TRUE(store.written.back().pendingIds.empty());
    EXPECT_EQ(store.written.back().recorded, recordedBefore + 1);
}

// A stake of the open stage that ends PASS: the record, the stage's own
// checkpoint writes (baseline, before broadcast, recorded) and the re-read.
void expectStakeRecorded(Program& p, CheckpointStore& store, Stage stage, const std::string& signer,
                         std::size_t recordedBefore) {
    auto& w = *p.workspace;
    ASSERT_EQ(w.receipts.size(), 1u) << ::testing::PrintToString(w.messages);
    const TransactionLifecycleRecord& record = w.receipts.back();
    EXPECT_EQ(record.state(), S::succeeded);
    EXPECT_TRUE(record.requiresPostStateVerification()) << "a session stake is checked against chain state";
    EXPECT_TRUE(w.messages.empty()) << ::testing::PrintToString(w.messages);
    expectPendingWindow(p.seen, record.id());

    ASSERT_EQ(p.session().records().size(), recordedBefore + 1);
    const Phase6bStageRecord& r = p.session().records().back();
    EXPECT_EQ(r.stage(), stage);
    EXPECT_EQ(r.result(), Phase6bTestOutcome::pass);
    EXPECT_TRUE(r.warnings().empty()) << ::testing::PrintToString(r.warnings());
    EXPECT_EQ(r.publicSigner(), signer);
    ASSERT_TRUE(r.receiptReference());
    EXPECT_EQ(r.receiptReference()->referenceId(), record.id());
    EXPECT_EQ(r.receiptReference()->transactionHash(), record.txHash());
    EXPECT_EQ(r.receiptReference()->dispatchResult(), "success");
    EXPECT_TRUE(r.chainStateVerification().verified());
    EXPECT_TRUE(p.state().session().pendingCallEvidence.empty());

    expectSavedBeforeBroadcast(store, record.id(), recordedBefore);

    const Phase6bTestSessionCheckpoint again = store.stored();
    EXPECT_EQ(again.session().records().size(), recordedBefore + 1);
    EXPECT_TRUE(again.fields().pendingCalls.empty());
    EXPECT_EQ(again.session().toJson(), p.session().toJson());
}

// The node, the store holding the checkpoint, and the program started over
// them with Account A active.
struct Started {
    explicit Started(const Phase6bTestSessionCheckpoint& checkpoint) {
        store.put(checkpoint);
        program = std::make_unique<Program>(store, n.node);
        program->use(program->a);
        program->workspace->start();
    }
    SessionNode n;
    CheckpointStore store;
    std::unique_ptr<Program> program;
};

TEST(SessionEvidenceE2E, StageEightStakesYesFromAThenNoFromBAndRecordsBothStages) {
    Started s(fixtures::checkpointAtStakeYes());
    auto& [n, store, started] = s;
    Program& p = *started;
    ASSERT_EQ(p.session().nextStage(), Stage::stakeYesFromAccountA);
    ASSERT_TRUE(p.state().dataLoaded()) << p.state().bannerMessage().value_or("");

    p.workspace->typedAmount = "10";
    p.workspace->stake(0, Side::yes);
    expectStakeRecorded(p, store, Stage::stakeYesFromAccountA, fixtures::kAccountA, 7);
    ASSERT_TRUE(store.written.front().baseline) << "the pre-stake totals were captured first";
    ASSERT_TRUE(p.state().session().marketTotalsBaseline);
    EXPECT_EQ(p.state().session().marketId, "0");
    EXPECT_EQ(p.session().nextStage(), Stage::stakeNoFromAccountB);

    store.written.clear();
    p.seen.clear();
    p.workspace->receipts.clear();
    p.use(p.b);
    p.workspace->typedAmount = "5";
    p.workspace->stake(0, Side::no);
    expectStakeRecorded(p, store, Stage::stakeNoFromAccountB, fixtures::kAccountB, 8);
    EXPECT_EQ(p.session().nextStage(), Stage::refreshAndVerifyAccounting);
    EXPECT_EQ(n.submissions(), 2u);

    // The next start restores exactly what was stored.
    p.workspace.reset();
    Program next(store, n.node);
    next.workspace->start();
    EXPECT_FALSE(next.state().sessionBlockReason()) << *next.state().sessionBlockReason();
    EXPECT_EQ(next.session().toJson(), store.stored().session().toJson());
}

TEST(SessionEvidenceE2E, StageThirteenClaimRecordsItsStage) {
    Started s(fixtures::checkpointAtClaim());
    auto& [n, store, started] = s;
    Program& p = *started;
    ASSERT_EQ(p.session().nextStage(), Stage::claimWinningPayout);

    p.workspace->claim(2);
    ASSERT_EQ(p.workspace->receipts.size(), 1u) << ::testing::PrintToString(p.workspace->messages);
    const TransactionLifecycleRecord& record = p.workspace->receipts.back();
    EXPECT_EQ(record.state(), S::succeeded);
    expectPendingWindow(p.seen, record.id());
    expectSavedBeforeBroadcast(store, record.id(), 12);
    const Phase6bStageRecord& r = p.session().records().back();
    EXPECT_EQ(r.stage(), Stage::claimWinningPayout);
    EXPECT_EQ(r.result(), Phase6bTestOutcome::pass);
    EXPECT_EQ(r.exactCall(), "AiPredictions.claim_prediction_market_payout");
    const Phase6bTestSessionCheckpoint again = store.stored();
    EXPECT_EQ(again.session().nextStage(), Stage::verifyFinalBalancesAndTreasury);
    EXPECT_TRUE(again.fields().pendingCalls.empty());
}

TEST(SessionEvidenceE2E, ASilentWatchStaysPendingOverARestartUntilVerifySettlesIt) {
    SessionNode n;
    CheckpointStore store;
    store.put(fixtures::checkpointAtStakeYes());
    std::string recordId;
    {
        // The node includes and finalizes the stake but its watch says only "ready".
        Program p(store, n.node, 4s);
        p.use(p.a);
        p.workspace->start();
        Devnode::control(*n.control, "dev_scriptWatch", {{"statuses", {"ready"}}});
        p.workspace->stake(0, Side::yes);
        ASSERT_EQ(p.workspace->receipts.size(), 1u) << ::testing::PrintToString(p.workspace->messages);
        const TransactionLifecycleRecord& record = p.workspace->receipts.back();
        EXPECT_EQ(record.state(), S::unknownNeedsVerification);
        recordId = record.id();
        EXPECT_EQ(p.workspace->messages,
                  std::vector<std::string>{"The controlled stage remains open until this transaction has a definitive "
                                           "dispatch and canonical post-state result. Do not resubmit; use Verify "
                                           "against chain from the transaction journal."});
        EXPECT_EQ(p.session().nextStage(), Stage::stakeYesFromAccountA);
        EXPECT_TRUE(p.state().session().pendingCallEvidence.contains(recordId));
        const auto stored = store.stored();
        ASSERT_EQ(stored.fields().pendingCalls.size(), 1u);
        EXPECT_EQ(stored.fields().pendingCalls[0].recordId(), recordId);
        EXPECT_EQ(stored.session().records().size(), 7u);
    }

    // A restart over the stored checkpoint and journal: still blocked, and a
    // second try broadcasts nothing.
    Program p(store, n.node);
    p.use(p.a);
    p.workspace->start();
    EXPECT_FALSE(p.state().sessionBlockReason()) << *p.state().sessionBlockReason();
    ASSERT_TRUE(p.state().session().pendingCallEvidence.contains(recordId)) << "kept: its record is journaled";
    const std::size_t submitted = n.submissions();
    p.workspace->stake(0, Side::yes);
    EXPECT_EQ(p.workspace->messages,
              std::vector<std::string>{"Resolve every pending or uncertain transaction before signing another action."});
    EXPECT_TRUE(p.workspace->reviews.empty());
    EXPECT_EQ(n.submissions(), submitted);
    const auto tiles = p.state().verifyTiles();
    const auto tile = std::find_if(tiles.begin(), tiles.end(), [&](const auto& t) { return t.record.id() == recordId; });
    ASSERT_NE(tile, tiles.end());
    EXPECT_TRUE(tile->hasPendingEvidence);
    EXPECT_TRUE(tile->enabled);

    p.workspace->messages.clear();
    ASSERT_TRUE(p.workspace->verify(recordId));
    EXPECT_EQ(p.workspace->messages, std::vector<std::string>{"Chain verification result: succeeded."});
    ASSERT_EQ(p.session().records().size(), 8u);
    EXPECT_EQ(p.session().records().back().stage(), Stage::stakeYesFromAccountA);
    EXPECT_EQ(p.session().records().back().result(), Phase6bTestOutcome::pass);
    EXPECT_TRUE(p.state().session().pendingCallEvidence.empty());
    const auto stored = store.stored();
    EXPECT_TRUE(stored.fields().pendingCalls.empty());
    EXPECT_EQ(stored.session().nextStage(), Stage::stakeNoFromAccountB);
    EXPECT_TRUE(store.undecodable.empty()) << ::testing::PrintToString(store.undecodable);
}

}  // namespace

}  // namespace session_evidence_e2e_test
