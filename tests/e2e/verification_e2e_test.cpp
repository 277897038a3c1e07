// Verify of journal records against the local test node: a stake whose watch
// fell silent after its inclusion is proved by its block and by the
// post-state at it; one held in the pool reads pending; one never included
// reads notFound once its window is final and ends failed; a node of another
// chain reads inconclusive; no connection says so. The busy flag is cleared
// every time.

#include "workspace/journal_verification.h"

#include "predictions/journal.h"
#include "support/devnode_wallet.h"
#include "support/verification_host.h"

#include <gtest/gtest.h>

namespace verification_e2e_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace nuv::workspace;
using nuv::test::kNuvt;
using nuv::test::run;
using S = TransactionLifecycleState;
using Side = types::pallet_ai_predictions::PredictionOutcomeSide;

struct Verify {
    explicit Verify(test::DevnodeWallet& wallet) : w(wallet) {}

    // The messages of one Verify of the record.
    std::vector<std::string> operator()(const TransactionLifecycleRecord& record, bool connected = true) {
        host = test::VerificationHost();
        Phase6bVerificationServices services{
            w.store, platform::SystemClock::instance(), w.engine,
            [this, connected] { return connected ? std::shared_ptr<rpc::RpcClient>(w.client) : nullptr; },
            [this] { return w.api; }};
        Phase6bJournalVerification verification(std::move(services), host);
        test::runTask(verification.verify(record), std::chrono::seconds(120));
        return host.messages;
    }
    TransactionLifecycleRecord journaled(const TransactionLifecycleRecord& record) {
        for (const auto& r : run(Phase6bTransactionJournal(w.store, w.engine).load())) {
            if (r.id() == record.id()) return r;
        }
        throw std::runtime_error("not in the journal");
    }

    test::DevnodeWallet& w;
    test::VerificationHost host;
};

TEST(VerificationE2E, SilentIncludedAbsentPooledAndForeignRecords) {
    test::DevnodeWallet w;
    Verify verify(w);
    const Phase6bCallFactory factory(*w.api);

    // included, but the watch says nothing after "ready"
    w.control("dev_scriptWatch", {{"statuses", {"ready"}}});
    const TransactionLifecycleRecord silent =
        w.submitPastTheDeadline(factory.stake(1, Side::yes, kNuvt), /*requiresPostState=*/true);
    ASSERT_EQ(silent.state(), S::unknownNeedsVerification);
    w.control("dev_produceBlocks", {{"count", 2}});
    w.control("dev_finalize");
    EXPECT_EQ(verify(silent), std::vector<std::string>{"Chain verification result: succeeded."});
    EXPECT_EQ(verify.host.flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(verify.host.refreshes, 1);
    const TransactionLifecycleRecord proved = verify.journaled(silent);
    EXPECT_EQ(proved.state(), S::succeeded);
    EXPECT_EQ(proved.postStateVerification().status(), PostStateVerificationStatus::confirmed);
    EXPECT_EQ(proved.postStateVerification().details().dump(),
              R"({"call":"AiPredictions.stake_on_prediction_outcome_side"})");

    // never included: unresolved while its window is open, failed once it is final
    w.control("dev_scriptWatch", {{"include", false}, {"statuses", {"ready"}}});
    const TransactionLifecycleRecord absent = w.submitPastTheDeadline(factory.stake(1, Side::yes, kNuvt + 1));
    ASSERT_EQ(absent.state(), S::unknownNeedsVerification);
    w.control("dev_produceBlocks", {{"count", 10}});
    EXPECT_EQ(verify(absent), std::vector<std::string>{"Verification is inconclusive. Do not resubmit."});
    EXPECT_EQ(verify.journaled(absent).state(), S::unknownNeedsVerification);
    w.control("dev_produceBlocks", {{"count", 60}});
    EXPECT_EQ(verify(absent), std::vector<std::string>{"Chain verification result: notFound."});
    EXPECT_EQ(verify.host.flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(verify.journaled(absent).state(), S::failed);

    // held in the pool
    w.control("dev_holdPool", {{"hold", true}});
    const TransactionLifecycleRecord pooled = w.submitPastTheDeadline(factory.stake(1, Side::yes, kNuvt + 2));
    ASSERT_EQ(pooled.state(), S::unknownNeedsVerification);
    EXPECT_EQ(verify(pooled), std::vector<std::string>{"Chain verification result: pending."});
    EXPECT_EQ(verify.host.flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(verify.journaled(pooled).state(), S::unknownNeedsVerification);

    EXPECT_EQ(verify(pooled, /*connected=*/false),
              std::vector<std::string>{"Chain verification failed: Bad state: Not connected to Nuv node. Do not resubmit."});
    EXPECT_EQ(verify.host.flags, (std::vector<bool>{true, false}));

    // the node now serves another chain: never searched
    w.control("dev_setRuntime", {{"genesis", "other"}});
    const std::int64_t mark = w.requestMark();
    EXPECT_EQ(verify(pooled), std::vector<std::string>{"Verification is inconclusive. Do not resubmit."});
    EXPECT_EQ(w.requestsSince(mark), std::vector<std::string>{"chain_getBlockHash"});
    EXPECT_EQ(verify.host.flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(verify.journaled(pooled).state(), S::unknownNeedsVerification);
}

}  // namespace

}  // namespace verification_e2e_test
