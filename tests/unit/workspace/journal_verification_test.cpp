// Verify of one journal record without a window: a terminal record with
// pending session evidence is applied without asking the node; any other is
// settled by chain recovery over a scripted chain, with the post-state
// verifier on the record's own call; the busy flag admits one run and is
// cleared every time; every failure says not to resubmit.

#include "workspace/journal_verification.h"

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "predictions/journal.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "support/verification_host.h"
#include "../predictions/chain_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace journal_verification_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace nuv::workspace;
using nuv::test::ChainFixture;
using nuv::test::FakeReply;
using S = TransactionLifecycleState;
using Outcome = Phase6bEvidenceOutcome;

using Host = nuv::test::VerificationHost;

// Runs the verification against a scripted chain, an in-memory store and a host that logs what it
// is told. A test arranges the chain, the host and the recorder's answer, calls verify, then reads
// the host, the recorder's log and the journal. GoogleTest builds a new fixture for each test, but
// loops and repeated runs inside one test share it, so they must reset what they reuse.
class JournalVerificationTest : public ::testing::Test {
protected:
    JournalVerificationTest() {
        // The scripted replies read the chain when they are asked, so tests can change its pool,
        // blocks or genesis after this point.
        chain.script(*rpc);
        // The records start at block 1000 with a period of 64, so a finalized head of 1100 lies
        // past 1064 and the window is closed. Block 1010, used for inclusion, lies inside it.
        chain.finalized = 1100;
    }

    // A record caught after its broadcast, then moved to `state`.
    TransactionLifecycleRecord record(S state = S::unknownNeedsVerification, bool requiresPostState = false) {
        // The record is taken through its states one transition at a time, each returning a new
        // record, instead of being built directly in the wanted state.
        auto r = TransactionLifecycleRecord::preparing(ChainFixture::intent(), clock.now(), requiresPostState)
                     .transitionTo(S::awaitingAuthentication)
                     .transitionTo(S::signing);
        TransactionLifecycleRecord::Changes c;
        // The record keeps this genesis hash, which is what lets a case put it before a chain with
        // a different one.
        c.genesisHash = ChainFixture::kGenesis;
        c.mortalityReferenceBlock = BigInt(1000);
        c.mortalityPeriod = 64;
        c.txHash = ChainFixture::ourHash();
        c.submittedAt = clock.now();
        r = r.transitionTo(S::submitting, c).transitionTo(S::unknownNeedsVerification);
        if (state == S::failed) return r.transitionTo(S::failed);
        // Success is reached by way of finalized, which carries the inclusion block, the finality
        // block and the dispatch result; failed above follows directly from the unknown state.
        if (state == S::succeeded) {
            TransactionLifecycleRecord::Changes done;
            done.inclusionBlock = BlockReference{1010, ChainFixture::hashOf(1010)};
            done.finalityBlock = done.inclusionBlock;
            done.dispatchResult = TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, std::nullopt);
            return r.transitionTo(S::finalized, done).transitionTo(S::succeeded);
        }
        // Any state other than failed or succeeded ends up here, so the record is
        // unknownNeedsVerification whatever else was asked for.
        return r;
    }
    // The evidence is tied to the record by its id, and names the call with its pallet in front.
    static Phase6bPendingCallEvidence evidenceOf(const TransactionLifecycleRecord& r) {
        return Phase6bPendingCallEvidence(Phase6bPendingCallEvidence::Args{
            {}, r.call(), "AiPredictions." + r.call(), BigInt(1000), r.id(), std::nullopt});
    }

    // Services and verification are built anew on every call, so what carries over between two
    // runs is only what the fixture holds, such as the store, the engine state and the host.
    void verify(const TransactionLifecycleRecord& r, bool connected = true) {
        // A null client is how the verification learns that there is no connection.
        Phase6bVerificationServices services{store, clock, engine, [this, connected] {
                                                 return connected ? std::shared_ptr<rpc::RpcClient>(rpc) : nullptr;
                                             },
                                             [this] { return api; }};
        services.recordEvidence = [this](const Phase6bPendingCallEvidence& e,
                                         const TransactionLifecycleRecord& with) -> QCoro::Task<Outcome> {
            // The state logged is that of the record handed to the recorder, which shows whether
            // it received the original or the one settled by recovery.
            recorded.push_back(e.recordId() + " " + std::string(enumName(with.state())));
            // Runs in the middle of a verification, before the outcome is returned, so a test can
            // change the host at that moment.
            if (whileRecording) whileRecording();
            co_return recorderSays;
        };
        Phase6bJournalVerification verification(std::move(services), host);
        test::runTask(verification.verify(r), std::chrono::seconds(60));
    }
    // Opens a separate journal over the same store and engine, so tests see what was written and
    // not something the verification holds in memory.
    std::vector<TransactionLifecycleRecord> journal() { return test::runTask(Phase6bTransactionJournal(store, engine).load()); }
    // The timestamp extrinsic comes first, which puts ours at index 1, the number callers pass as
    // the first argument of success and failed.
    void includeOurs(Bytes events) {
        chain.addBlock(1010, {ChainFixture::kTimestampExtrinsic, crypto::toHex(ChainFixture::kOurExtrinsic)}, std::move(events));
    }

    ChainFixture chain;
    std::shared_ptr<test::FakeRpcClient> rpc = std::make_shared<test::FakeRpcClient>();
    // Built from *rpc, so it must stay declared after rpc: members are initialised in the order of
    // declaration.
    std::shared_ptr<const Nuv> api = std::make_shared<const Nuv>(*rpc);
    platform::MemorySecureStore store;
    EngineState engine;
    test::FakeClock clock;
    Host host;
    Outcome recorderSays = Outcome::recorded;
    // Empty unless a test sets it; the recorder checks before calling.
    std::function<void()> whileRecording;
    std::vector<std::string> recorded;
};

// The verification adds its own message only when the recorder answers recorded or cleared. For
// the other outcomes it stays silent, yet the refresh and the clearing of the flag still happen.
TEST_F(JournalVerificationTest, ATerminalRecordWithPendingEvidenceIsAppliedWithoutTheNode) {
    const struct {
        S state;
        Outcome says;
        std::vector<std::string> messages;
    } cases[] = {
        {S::succeeded, Outcome::recorded, {std::string(Phase6bJournalVerification::kTerminalApplied)}},
        {S::failed, Outcome::cleared, {std::string(Phase6bJournalVerification::kTerminalApplied)}},
        // the recorder's own words stay (it shows them itself)
        {S::succeeded, Outcome::refused, {}},
        {S::succeeded, Outcome::keptPending, {}},
        {S::failed, Outcome::none, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.state)) + " " + std::to_string(int(c.says)));
        // Messages, refreshes and flags pile up in the host, so each case needs a new one for its
        // exact counts to hold.
        host = Host();
        recorded.clear();
        recorderSays = c.says;
        const TransactionLifecycleRecord r = record(c.state);
        host.evidence = evidenceOf(r);
        verify(r);
        EXPECT_EQ(recorded, std::vector<std::string>{r.id() + " " + std::string(enumName(c.state))});
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(host.refreshes, 1);
        EXPECT_EQ(host.flags, (std::vector<bool>{true, false}));
    }
    // The client is shared by all the cases, so one check after the loop covers every run.
    EXPECT_TRUE(rpc->methods().empty()) << "the chain is not asked";
}

TEST_F(JournalVerificationTest, NothingRunsWhileBusyOrWhileTheSessionCheckpointIsUnsettled) {
    const TransactionLifecycleRecord r = record();
    // Set directly on the host, which does not count as a flag change; the empty flags below
    // therefore show that the verification returned before touching it.
    host.busy = true;
    verify(r);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.flags.empty());

    host.busy = false;
    host.evidence = evidenceOf(r);
    // The unsettled checkpoint stops the run only together with pending evidence, and it does so
    // before the busy flag is set, so there is nothing to clear.
    host.unsettled = true;
    verify(r);
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(Phase6bJournalVerification::kResolveCheckpoint)});
    EXPECT_TRUE(host.flags.empty()) << "the flag was never set";

    // without pending evidence the checkpoint is no concern of this record
    host = Host();
    host.unsettled = true;
    chain.poolReply = FakeReply::result(rpc::Json::array({crypto::toHex(ChainFixture::kOurExtrinsic)}));
    verify(r);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Chain verification result: pending."});
    // The client is not reset with the host, so this count covers the whole test and would also
    // show calls made by the two runs that were turned back.
    EXPECT_TRUE(rpc->methods().size() == 2u && recorded.empty());
}

TEST_F(JournalVerificationTest, ChainRecoverySettlesTheRecordAndSaysHow) {
    // An empty `journaled` means that nothing may be written: a pending transaction and a foreign
    // chain leave the journal as it was. For the absent transaction the message says notFound
    // while the journal stores failed.
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool requiresPostState;
        std::string message;
        std::optional<S> journaled;
    } cases[] = {
        {"in the pool", [&] { chain.poolReply = FakeReply::result(rpc::Json::array({crypto::toHex(ChainFixture::kOurExtrinsic)})); },
         false, "Chain verification result: pending.", std::nullopt},
        {"found, dispatched, no post-state needed", [&] { includeOurs(ChainFixture::success(1)); }, false,
         "Chain verification result: succeeded.", S::succeeded},
        {"found, dispatch failed", [&] { includeOurs(ChainFixture::failed(1, 12, 27)); }, false,
         "Chain verification result: failed.", S::failed},
        // the verifier finds no staked event for the record's own call
        {"found, post-state not confirmed", [&] { includeOurs(ChainFixture::success(1)); }, true,
         "Verification is inconclusive. Do not resubmit.", S::unknownNeedsVerification},
        {"absent from the whole closed window", [] {}, false, "Chain verification result: notFound.", S::failed},
        {"another chain", [&] { chain.genesis = "0x" + std::string(64, '9'); }, false,
         "Verification is inconclusive. Do not resubmit.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host = Host();
        // A new store empties the journal, so the front record read below belongs to this case.
        store = platform::MemorySecureStore();
        chain.blocks.clear();
        chain.canonical.clear();
        chain.genesis = ChainFixture::kGenesis;
        chain.poolReply = FakeReply::result(rpc::Json::array());
        // Must come after the resets, which would otherwise wipe the pool reply, block or genesis
        // that the case sets up.
        c.arrange();
        verify(record(S::unknownNeedsVerification, c.requiresPostState));
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(host.refreshes, 1);
        EXPECT_EQ(host.flags, (std::vector<bool>{true, false}));
        const auto stored = journal();
        EXPECT_EQ(stored.empty() ? std::nullopt : std::optional<S>(stored.front().state()), c.journaled);
        if (c.requiresPostState) {
            // The details name the record's own call, which shows that the post-state verifier ran
            // on that call before the result was judged inconclusive.
            const Json& details = stored.front().postStateVerification().details();
            EXPECT_EQ(details.at("call"), "AiPredictions.stake_on_prediction_outcome_side");
        }
    }
}

// Three runs start from the same unresolved record and differ in the recorder's answer and the
// chain. The record passed in is not altered, so it can be used again.
TEST_F(JournalVerificationTest, EvidenceOfAVerifiedRecordIsRecordedWithTheResolvedRecord) {
    includeOurs(ChainFixture::success(1));
    const TransactionLifecycleRecord r = record();
    host.evidence = evidenceOf(r);
    recorderSays = Outcome::refused;
    verify(r);
    // The recorder receives the record as recovery left it, succeeded, and not the unknown one
    // given to verify.
    EXPECT_EQ(recorded, std::vector<std::string>{r.id() + " succeeded"});
    EXPECT_TRUE(host.messages.empty()) << "a refusal keeps its own message";

    host = Host();
    host.evidence = evidenceOf(r);
    // Without a new store the journal would still hold the succeeded record of the previous run.
    store = platform::MemorySecureStore();
    recorderSays = Outcome::recorded;
    verify(r);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Chain verification result: succeeded."});

    // pending: no record to record
    host = Host();
    host.evidence = evidenceOf(r);
    recorded.clear();
    // Block 1010 still contains the transaction, yet the result is pending: finding it in the pool
    // takes precedence over finding it in a block.
    chain.poolReply = FakeReply::result(rpc::Json::array({crypto::toHex(ChainFixture::kOurExtrinsic)}));
    store = platform::MemorySecureStore();
    verify(r);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Chain verification result: pending."});
}

TEST_F(JournalVerificationTest, FailuresSayNotToResubmitAndClearTheFlag) {
    // Unlike a run refused for being busy, this one has already set the flag when it fails, so it
    // must also clear it.
    verify(record(), /*connected=*/false);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"Chain verification failed: Bad state: Not connected to Nuv node. Do not resubmit."});
    EXPECT_EQ(host.flags, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rpc->methods().empty());

    host = Host();
    // Being terminal is not enough for the path that skips the node: without pending evidence the
    // record goes to chain recovery, which rejects it as already resolved.
    verify(record(S::succeeded));  // resolved, no pending evidence
    EXPECT_EQ(host.messages, std::vector<std::string>{"Chain verification failed: Bad state: Chain recovery accepts "
                                                      "only unresolved transaction records. Do not resubmit."});
    EXPECT_EQ(host.flags, (std::vector<bool>{true, false}));

    host = Host();
    // The pool has to be empty, since a hit there would end the run as pending before the
    // finalized head mattered.
    chain.poolReply = FakeReply::result(rpc::Json::array());
    rpc->scriptAlways("chain_getFinalizedHead", [](const rpc::Json&) { return FakeReply::error(-32000, "busy"); });
    verify(record());
    // The node's own error text, "busy", does not appear in the message; the failed step is named
    // instead.
    EXPECT_EQ(host.messages, std::vector<std::string>{"Chain verification failed: Bad state: Unable to read finalized "
                                                      "head. Do not resubmit."});
    EXPECT_EQ(host.flags, (std::vector<bool>{true, false}));
}

TEST_F(JournalVerificationTest, AScreenClosedMeanwhileIsLeftAlone) {
    includeOurs(ChainFixture::success(1));
    const TransactionLifecycleRecord r = record();
    host.evidence = evidenceOf(r);
    // The screen goes away after recovery has settled the record but before the recorder's outcome
    // is handled.
    whileRecording = [&] { host.shown = false; };
    verify(r);
    EXPECT_EQ(host.refreshes, 0);
    EXPECT_TRUE(host.messages.empty());
    // Only the flag set at the start is logged. Once the host is no longer shown, it gets no
    // refresh, no message and no clearing of the flag.
    EXPECT_EQ(host.flags, std::vector<bool>{true});
    EXPECT_EQ(journal().front().state(), S::succeeded) << "the journal write was not held back";
}

}  // namespace

}  // namespace journal_verification_test
