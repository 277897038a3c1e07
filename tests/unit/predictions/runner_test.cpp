// The transaction runner over a scripted node and an injected clock: the
// lifecycle a submission walks and journals, what ends each way, the deadline,
// single-flight admission, and the intent key and the watch let go on every
// way out.

#include "predictions/runner.h"

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/secure_store.h"
#include "rpc/rpc_errors.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "chain_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace runner_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using nuv::test::FakeReply;
using rpc::Json;
using S = TransactionLifecycleState;
using test::ChainFixture;

// A store that counts its writes and fails the ones it is told to.
class CountingStore : public platform::MemorySecureStore {
public:
    // The count goes up before the check, so a failed write has a number too, and numbering starts
    // at 1. A failing write never reaches the memory store, which keeps its earlier contents.
    QCoro::Task<> writeAll(std::vector<platform::StoreEntry> entries) override {
        ++writes;
        if (failing.count(writes)) throw platform::SecureStoreWriteError::diskFull();
        co_await MemorySecureStore::writeAll(std::move(entries));
    }
    int writes = 0;
    // The numbers of the writes that must fail. Assigning a new CountingStore clears this set, the
    // count and the stored records together.
    std::set<int> failing;
};

// Runners made in one test share the node, the store, the engine state and the clock. That sharing
// lets a second runner see what the first one holds or has journaled. Time moves only when a test
// advances the clock.
class RunnerTest : public ::testing::Test {
protected:
    // Block 1001 is the good case used throughout: the timestamp comes first, so our extrinsic has
    // index 1, and the events report success for that index.
    RunnerTest() {
        chain.script(*rpc);
        chain.addBlock(1001, {ChainFixture::kTimestampExtrinsic, extrinsicHex()}, ChainFixture::success(1));
    }

    static Bytes extrinsicBytes() { return ChainFixture::kOurExtrinsic; }
    static std::string extrinsicHex() { return crypto::toHex(extrinsicBytes()); }

    // Each call builds a new runner with a new journal object over the same store and engine. A
    // test that needs the deadline to pass soon gives a short timeout.
    Phase6bTransactionRunner runner(std::chrono::milliseconds timeout = Phase6bTransactionRunner::kConfirmationTimeout) {
        return Phase6bTransactionRunner(rpc, api, Phase6bTransactionJournal(store, engine), engine, clock, timeout);
    }

    // A submission that succeeds unless a test replaces a step. The callbacks hold this, so the
    // fixture must outlive every submission started from it.
    Phase6bSubmission steps(bool requiresPostState = false) {
        Phase6bSubmission s(ChainFixture::intent());
        s.requiresPostStateVerification = requiresPostState;
        s.authenticate = [this]() -> QCoro::Task<bool> {
            ++authentications;
            co_return authenticateAnswer;
        };
        s.prepareSigningContext = []() -> QCoro::Task<NuvSigningContext> {
            co_return NuvSigningContext{ChainFixture::kGenesis, 9, 1, std::string(64, 'a'), std::string(64, 'b'), 3};
        };
        // The record's evidence is taken from here: nonce 5, mortality reference block 1000 and
        // period 64.
        s.sign = [](NuvSigningContext) -> QCoro::Task<SignedNuvExtrinsic> {
            co_return SignedNuvExtrinsic{extrinsicBytes(), BigInt(5), BigInt(1000), 64};
        };
        // Keeps the record it was given, so tests can tell whether and in which state the check
        // ran. The verdict is read at the time of the call, so it has to be set before submitting.
        s.verifyPostState = [this](const TransactionLifecycleRecord& record) -> QCoro::Task<PostStateVerification> {
            verified.push_back(record);
            co_return PostStateVerification(verdict, clock.now(), Json::object());
        };
        // The states collected here are compared as a whole list, so a skipped, repeated or
        // reordered change fails the test.
        s.onRecordChanged = [this](const TransactionLifecycleRecord& record) { states.push_back(record.state()); };
        return s;
    }

    // Scripts the watch: the statuses the node sends right away.
    void watch(std::vector<Json> early) {
        // Must be called before the submission. The id w1 is the one that later notifications and
        // the unwatch call refer to.
        rpc->script("author_submitAndWatchExtrinsic", FakeReply::subscription("w1", std::move(early)));
    }

    // The runner is a local that lives until runTask returns, so here it outlasts its submission.
    TransactionLifecycleRecord submitWith(std::vector<Json> statuses, bool requiresPostState = false) {
        watch(std::move(statuses));
        auto r = runner();
        return test::runTask(r.submit(steps(requiresPostState)));
    }

    // Deadline sleeps of submissions that ended earlier wake and end too.
    void TearDown() override {
        // One hour is longer than any timeout used in these tests. The spin then lets the woken
        // coroutines finish while the members they refer to still exist.
        clock.advance(std::chrono::hours(1));
        test::spinFor(5ms);
    }

    // The total since the start of the test. A test with several submissions has to compare with
    // an earlier count or expect the sum.
    std::size_t unwatches() const { return rpc->callsOf("author_unwatchExtrinsic").size(); }
    // Loads through a journal object of its own, so the result is what was written to the store
    // and not what a runner remembers.
    std::vector<TransactionLifecycleRecord> journal() {
        return test::runTask(Phase6bTransactionJournal(store, engine).load());
    }

    ChainFixture chain;
    std::shared_ptr<test::FakeRpcClient> rpc = std::make_shared<test::FakeRpcClient>();
    // Built from *rpc, so rpc must be declared above it: members are initialized in the order of
    // their declaration.
    std::shared_ptr<const Nuv> api = std::make_shared<const Nuv>(*rpc);
    CountingStore store;
    // Holds the keys of the live intents. Tests expect it to be empty after every ending, since a
    // key left behind would keep blocking its intent.
    EngineState engine;
    test::FakeClock clock;
    bool authenticateAnswer = true;
    int authentications = 0;
    PostStateVerificationStatus verdict = PostStateVerificationStatus::confirmed;
    std::vector<TransactionLifecycleRecord> verified;
    std::vector<S> states;
};

TEST_F(RunnerTest, AStakeIsJournaledAtEveryStepAndFollowedToSucceeded) {
    // The submitting record is durable before the node sees a byte.
    std::optional<S> journaledAtBroadcast;
    // The reply is made inside the handler so that the journal is read at the very moment the node
    // is asked to broadcast. Reading it after the submission would only show the final state.
    rpc->scriptAlways("author_submitAndWatchExtrinsic", [&](const Json&) {
        journaledAtBroadcast = journal().front().state();
        return FakeReply::subscription("w1", {"ready", Json{{"inBlock", ChainFixture::hashOf(1001)}},
                                              Json{{"finalized", ChainFixture::hashOf(1001)}}});
    });
    auto r = runner();
    const TransactionLifecycleRecord last = test::runTask(r.submit(steps(true)));

    EXPECT_EQ(journaledAtBroadcast, S::submitting);
    // The ready status adds no state of its own. The last two entries show that finality is
    // recorded first and succeeded follows only after the post-state check.
    EXPECT_EQ(states, (std::vector<S>{S::awaitingAuthentication, S::signing, S::submitting, S::submitted, S::inBlock,
                                      S::finalized, S::succeeded}));
    EXPECT_EQ(last.state(), S::succeeded);
    EXPECT_EQ(last.txHash(), ChainFixture::ourHash());
    EXPECT_EQ(last.nonce(), BigInt(5));
    EXPECT_EQ(last.genesisHash(), ChainFixture::kGenesis);
    EXPECT_EQ(last.mortalityReferenceBlock(), BigInt(1000));
    EXPECT_EQ(last.mortalityPeriod(), 64);
    // Both statuses name block 1001, so inclusion and finality must refer to the same block, with
    // the number found for the hash.
    EXPECT_EQ(last.inclusionBlock(), (BlockReference{1001, ChainFixture::hashOf(1001)}));
    EXPECT_EQ(last.finalityBlock(), last.inclusionBlock());
    ASSERT_EQ(last.relevantEvents().size(), 1u);
    EXPECT_EQ(last.relevantEvents()[0].event(), "ExtrinsicSuccess");
    // The check runs once and is handed the finalized record, not yet the succeeded one.
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0].state(), S::finalized);
    EXPECT_EQ(journal().front().state(), S::succeeded);
    EXPECT_EQ(rpc->callsOf("author_submitAndWatchExtrinsic").at(0).params, Json::array({extrinsicHex()}));
    EXPECT_EQ(unwatches(), 1u);
    EXPECT_TRUE(engine.activeIntents().empty());
    // Neither the submission's deadline nor the post-state check's outlives the outcome.
    EXPECT_EQ(clock.pendingSleeps(), 0u);
    // Block reads share the time of the submission. Each one carries a limit that is above zero
    // and no longer than the whole 180 seconds.
    for (const auto& call : rpc->callsOf("chain_getBlock")) {
        ASSERT_TRUE(call.timeout);
        EXPECT_GT(*call.timeout, 0ms);
        EXPECT_LE(*call.timeout, 180000ms) << "bounded by the deadline";
    }
}

TEST_F(RunnerTest, ScriptedStatusesEndAsTheChainProvesAndTheWatchIsCancelled) {
    // Block 1002 lacks our extrinsic, 1003 holds it with a failed dispatch, and 1004 holds it with
    // an event list of length zero, the single byte 0x00.
    chain.addBlock(1002, {ChainFixture::kTimestampExtrinsic}, ChainFixture::success(0));
    chain.addBlock(1003, {ChainFixture::kTimestampExtrinsic, extrinsicHex()}, ChainFixture::failed(1, 12, 27));
    chain.addBlock(1004, {ChainFixture::kTimestampExtrinsic, extrinsicHex()}, Bytes{0x00});
    const auto in = [](int n) { return Json{{"inBlock", ChainFixture::hashOf(n)}}; };
    const auto fin = [](int n) { return Json{{"finalized", ChainFixture::hashOf(n)}}; };
    // The rule behind the table: an ending is definite only with proof. Success needs a finalized
    // block with our extrinsic and its success event. Failure needs a failed dispatch or an
    // invalid status before any inclusion. The same invalid after an inclusion contradicts what
    // was seen and ends as unknown. Block 4242 was never added, so it cannot be read.
    const struct {
        const char* what;
        std::vector<Json> statuses;
        S end;
    } cases[] = {
        {"an inBlock block without the extrinsic", {"ready", in(1002)}, S::unknownNeedsVerification},
        {"a finalized block without the extrinsic", {fin(1002)}, S::unknownNeedsVerification},
        {"a failed dispatch", {"ready", in(1003), fin(1003)}, S::failed},
        {"no dispatch outcome in the events", {fin(1004)}, S::unknownNeedsVerification},
        {"invalid before any inclusion", {"ready", "invalid"}, S::failed},
        {"invalid after an inclusion", {"ready", in(1001), "invalid"}, S::unknownNeedsVerification},
        {"dropped", {"ready", "dropped"}, S::unknownNeedsVerification},
        {"usurped", {Json{{"usurped", ChainFixture::hashOf(9)}}}, S::unknownNeedsVerification},
        {"retracted", {in(1001), Json{{"retracted", ChainFixture::hashOf(1001)}}}, S::unknownNeedsVerification},
        {"finality timeout", {in(1001), Json{{"finalityTimeout", ChainFixture::hashOf(1001)}}},
         S::unknownNeedsVerification},
        {"an unreadable block", {in(4242)}, S::unknownNeedsVerification},
        {"kinds in other cases", {"READY", Json{{"INBLOCK", ChainFixture::hashOf(1001)}}, Json{{"Finalized", ChainFixture::hashOf(1001)}}},
         S::succeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so that the first journal record is the one of this case.
        store = CountingStore();
        // The unwatch count grows over the loop, so each case is measured from its own start and
        // must add exactly one.
        const std::size_t before = unwatches();
        const TransactionLifecycleRecord last = submitWith(c.statuses);
        EXPECT_EQ(last.state(), c.end);
        EXPECT_EQ(journal().front().state(), c.end);
        EXPECT_EQ(unwatches(), before + 1);
        EXPECT_TRUE(engine.activeIntents().empty());
        EXPECT_EQ(clock.pendingSleeps(), 0u);
    }
    store = CountingStore();
    // Cases of the loop may have left records here, and the last check needs the list to stay
    // empty for this submission alone.
    verified.clear();
    // The numbers 12 and 27 given to block 1003 must come back as the readable error name, next to
    // a dispatch result marked as failure.
    const TransactionLifecycleRecord failed = submitWith({in(1003), fin(1003)});
    ASSERT_TRUE(failed.decodedModuleError());
    EXPECT_EQ(failed.decodedModuleError()->qualifiedName(), "AiPredictions.StakeBelowMinimum");
    EXPECT_EQ(failed.dispatchResult()->status(), DispatchResultStatus::failure);
    EXPECT_TRUE(verified.empty()) << "no post-state check after a failed dispatch";
}

TEST_F(RunnerTest, ReadyBroadcastAndFutureChangeNothingAndSilenceEndsAtTheDeadline) {
    watch({"ready", Json{{"broadcast", Json::array({"peer"})}}, "future"});
    auto r = runner();
    std::optional<TransactionLifecycleRecord> last;
    std::exception_ptr error;
    // Starts the submission without waiting for it. The task and the references are parameters and
    // not captures because the lambda object is gone at the end of this statement, while the
    // coroutine frame keeps its parameters. The locals referred to must outlive the coroutine.
    [](QCoro::Task<TransactionLifecycleRecord> task, std::optional<TransactionLifecycleRecord>& out,
       std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            out = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    }(r.submit(steps()), last, error);
    // Real time passes here but the fake clock stands still, so the deadline cannot end the
    // submission yet.
    test::spinFor(50ms);
    EXPECT_FALSE(last);
    EXPECT_EQ(states.back(), S::submitted);
    EXPECT_EQ(unwatches(), 0u);

    // 179 seconds leave it open and one more reaches the 180 second deadline, which pins the limit
    // from both sides.
    clock.advance(179s);
    test::spinFor(20ms);
    EXPECT_FALSE(last);
    clock.advance(1s);
    test::spinFor(50ms);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->state(), S::unknownNeedsVerification);
    EXPECT_EQ(last->txHash(), ChainFixture::ourHash());
    EXPECT_EQ(unwatches(), 1u);
    EXPECT_EQ(rpc->callsOf("author_unwatchExtrinsic").at(0).params, Json::array({"w1"}));
    EXPECT_TRUE(engine.activeIntents().empty());

    // a status after the end is ignored
    const std::size_t writes = store.writes;
    // The status would prove success if it were still followed. The unchanged write count shows
    // that the ended record is left alone.
    rpc->notify("w1", Json{{"finalized", ChainFixture::hashOf(1001)}});
    test::spinFor(20ms);
    EXPECT_EQ(store.writes, writes);
}

TEST_F(RunnerTest, OneSubmissionPerProcessAndTheNextIsAdmittedAfterIt) {
    watch({"ready"});
    // The short timeout lets the test end the first submission by moving the clock 60 ms.
    auto first = runner(60ms);
    std::optional<TransactionLifecycleRecord> done;
    // Parameters again instead of captures, since the coroutine goes on after this temporary
    // lambda is destroyed.
    [](QCoro::Task<TransactionLifecycleRecord> task, std::optional<TransactionLifecycleRecord>& out) -> QCoro::Task<> {
        out = co_await std::move(task);
    }(first.submit(steps()), done);
    test::spinFor(20ms);
    ASSERT_FALSE(done);
    const int writes = store.writes;

    // another intent, another runner: still refused, nothing written
    Phase6bSubmission other = steps();
    // The intent differs from the live one, so the refusal comes from the one-at-a-time rule and
    // not from an equal intent.
    other.intent = ChainFixture::intent("8");
    auto second = runner();
    EXPECT_THROW(test::runTask(second.submit(std::move(other))), DuplicateSubmissionException);
    EXPECT_EQ(store.writes, writes);

    clock.advance(60ms);
    test::spinFor(50ms);
    ASSERT_TRUE(done);
    // The same runner and intent that were refused are now admitted. A finalized status with no
    // inBlock before it is enough to succeed.
    watch({Json{{"finalized", ChainFixture::hashOf(1001)}}});
    Phase6bSubmission later = steps();
    later.intent = ChainFixture::intent("8");
    EXPECT_EQ(test::runTask(second.submit(std::move(later))).state(), S::succeeded);
}

TEST_F(RunnerTest, ASubmissionOutlivesItsRunnerAndItsTaskAndStillLetsItsKeyGo) {
    watch({"ready"});
    {
        // Runner and task are both destroyed at the end of this scope while the watch is still
        // open. The submission must therefore own what it needs and not refer back to the runner.
        auto r = runner(50ms);
        QCoro::Task<TransactionLifecycleRecord> dropped = r.submit(steps());
        (void)dropped;
    }
    test::spinFor(20ms);
    EXPECT_FALSE(engine.activeIntents().empty()) << "still live";
    // Only the deadline can end it now. It must still journal the outcome, cancel the watch and
    // release the key with nobody waiting for the result.
    clock.advance(50ms);
    test::spinFor(50ms);
    EXPECT_TRUE(engine.activeIntents().empty());
    EXPECT_EQ(journal().front().state(), S::unknownNeedsVerification);
    EXPECT_EQ(unwatches(), 1u);
}

TEST_F(RunnerTest, AnUnresolvedRecordOfTheIntentGuardsItThroughTheJournal) {
    // A dropped submission ends as unknown and releases its live key, so only the stored record
    // can cause the refusal below.
    submitWith({"ready", "dropped"});
    auto fresh = runner();
    // The guard is filled from the journal here, which has to happen before the submit it is meant
    // to refuse.
    test::runTask(fresh.hydrateDuplicateGuard());
    const int writes = store.writes;
    EXPECT_THROW(test::runTask(fresh.submit(steps())), DuplicateSubmissionException);
    EXPECT_EQ(store.writes, writes);
    EXPECT_TRUE(engine.activeIntents().empty());
}

// A false answer is a normal ending: the failed record is returned and nothing is thrown, unlike
// an authentication that throws. The two writes are awaitingAuthentication and failed.
TEST_F(RunnerTest, ARefusedAuthenticationIsAFailedRecordAfterTwoWrites) {
    authenticateAnswer = false;
    auto r = runner();
    const TransactionLifecycleRecord last = test::runTask(r.submit(steps()));
    EXPECT_EQ(last.state(), S::failed);
    EXPECT_EQ(store.writes, 2);
    EXPECT_EQ(states, (std::vector<S>{S::awaitingAuthentication, S::failed}));
    EXPECT_TRUE(rpc->callsOf("author_submitAndWatchExtrinsic").empty());
    EXPECT_TRUE(engine.activeIntents().empty());
}

TEST_F(RunnerTest, FailuresBeforeTheBroadcastEndFailedAreRethrownAndBroadcastNothing) {
    // Returns the exception as a pointer so that each step can raise the same one, and the test
    // can check that type and text reach the caller unchanged.
    const auto boom = []() -> std::exception_ptr { return std::make_exception_ptr(StateError("boom. Nothing was broadcast.")); };
    const struct {
        const char* what;
        std::function<void(Phase6bSubmission&)> change;
        std::vector<S> states;
    } cases[] = {
        {"authentication fails",
         [&](Phase6bSubmission& s) { s.authenticate = [boom]() -> QCoro::Task<bool> { std::rethrow_exception(boom()); co_return true; }; },
         {S::awaitingAuthentication, S::failed}},
        {"the signing context fails",
         [&](Phase6bSubmission& s) {
             // The co_return after the throw is never reached, but it makes the lambda a
             // coroutine. The exception is then kept in the task and raised where the runner
             // awaits it, as with a real step. The expected states show that signing is entered
             // only once the context is ready.
             s.prepareSigningContext = [boom]() -> QCoro::Task<NuvSigningContext> { std::rethrow_exception(boom()); co_return NuvSigningContext{}; };
         },
         {S::awaitingAuthentication, S::failed}},
        {"signing fails",
         [&](Phase6bSubmission& s) {
             s.sign = [boom](NuvSigningContext) -> QCoro::Task<SignedNuvExtrinsic> { std::rethrow_exception(boom()); co_return SignedNuvExtrinsic{}; };
         },
         {S::awaitingAuthentication, S::signing, S::failed}},
        {"the caller's preparations fail",
         [&](Phase6bSubmission& s) {
             // This step runs after signing and before the submitting record, so a failure here
             // leaves signing followed by failed, with submitting absent.
             s.beforeBroadcast = [boom](TransactionLifecycleRecord) -> QCoro::Task<> { std::rethrow_exception(boom()); co_return; };
         },
         {S::awaitingAuthentication, S::signing, S::failed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store = CountingStore();
        // The callback list belongs to the fixture and would otherwise still hold the states of
        // the previous case.
        states.clear();
        Phase6bSubmission s = steps();
        c.change(s);
        auto r = runner();
        try {
            test::runTask(r.submit(std::move(s)));
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), "boom. Nothing was broadcast.");
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(journal().front().state(), S::failed);
        EXPECT_TRUE(rpc->callsOf("author_submitAndWatchExtrinsic").empty());
        EXPECT_TRUE(engine.activeIntents().empty());
    }
}

TEST_F(RunnerTest, ASubmittingRecordThatCannotBeBuiltOrWrittenLeavesNoRecordInSigning) {
    // a signed extrinsic whose evidence breaks the record's invariants
    Phase6bSubmission broken = steps();
    // The reference block of -1 is the broken part. It comes to light when the submitting record
    // is built, after the signing state has been journaled, and the record must still move on to
    // failed.
    broken.sign = [](NuvSigningContext) -> QCoro::Task<SignedNuvExtrinsic> {
        co_return SignedNuvExtrinsic{extrinsicBytes(), BigInt(5), BigInt(-1), 64};
    };
    auto r = runner();
    EXPECT_THROW(test::runTask(r.submit(std::move(broken))), ArgumentError);
    EXPECT_EQ(journal().front().state(), S::failed);

    // the journal write before the broadcast fails once
    store = CountingStore();
    // Writes in order: 1 awaitingAuthentication, 2 signing, 3 submitting. The third fails and the
    // fourth stores failed. The callback list has no submitting, so a state is reported only after
    // its write succeeded.
    store.failing = {3};
    states.clear();
    EXPECT_THROW(test::runTask(r.submit(steps())), platform::SecureStoreWriteError);
    EXPECT_EQ(journal().front().state(), S::failed);
    EXPECT_EQ(states, (std::vector<S>{S::awaitingAuthentication, S::signing, S::failed}));
    EXPECT_TRUE(rpc->callsOf("author_submitAndWatchExtrinsic").empty());
    EXPECT_TRUE(engine.activeIntents().empty());
}

// Once the node has been asked, an error no longer proves that nothing was sent. The record
// therefore ends as unknown with its hash and submission time kept, even when the node itself
// refuses, and the caller still gets the error.
TEST_F(RunnerTest, AFailedBroadcastIsJournaledAsPossiblyBroadcastAndRethrown) {
    rpc->script("author_submitAndWatchExtrinsic",
                FakeReply::error(1010, "Invalid Transaction", "Transaction has a bad signature"));
    auto r = runner();
    EXPECT_THROW(test::runTask(r.submit(steps())), rpc::RpcError);
    const TransactionLifecycleRecord stored = journal().front();
    EXPECT_EQ(stored.state(), S::unknownNeedsVerification);
    EXPECT_EQ(stored.txHash(), ChainFixture::ourHash());
    EXPECT_TRUE(stored.submittedAt());

    // no answer within the time left: the same
    store = CountingStore();
    rpc->script("author_submitAndWatchExtrinsic", FakeReply::never());
    // The request for the watch is limited by the runner's 100 ms, so a node that never answers
    // ends in a timeout and not in an endless wait.
    auto quick = runner(100ms);
    EXPECT_THROW(test::runTask(quick.submit(steps())), rpc::RpcTimeoutError);
    EXPECT_EQ(journal().front().state(), S::unknownNeedsVerification);
    EXPECT_TRUE(engine.activeIntents().empty());
}

TEST_F(RunnerTest, AJournalFailureWhileFollowingTheWatchEndsUnknownOrFailsWhenThatWriteFailsToo) {
    const Json inBlock{{"inBlock", ChainFixture::hashOf(1001)}};
    // The count behind the number: 1 awaitingAuthentication, 2 signing, 3 submitting, 4 submitted,
    // 5 inBlock. Write 6 then stores the unknown ending.
    store.failing = {5};  // the inBlock write
    EXPECT_EQ(submitWith({"ready", inBlock}).state(), S::unknownNeedsVerification);
    EXPECT_EQ(journal().front().state(), S::unknownNeedsVerification);

    store = CountingStore();
    // With the sixth write failing as well, the ending cannot be stored. The error goes to the
    // caller and the journal stays at write 4, submitted.
    store.failing = {5, 6};
    EXPECT_THROW(submitWith({"ready", inBlock}), platform::SecureStoreWriteError);
    EXPECT_EQ(journal().front().state(), S::submitted);
    // One for each of the two submissions, so the watch is cancelled even when the ending could
    // not be written.
    EXPECT_EQ(unwatches(), 2u);
    EXPECT_TRUE(engine.activeIntents().empty());
}

// Without the requirement a contradicting verdict does not hold back a finalized success. With it
// the same chain answers end as unknown, and the verdict is kept in the record for the user of it.
TEST_F(RunnerTest, ThePostStateVerdictDecidesOnlyWhenItIsRequired) {
    verdict = PostStateVerificationStatus::contradicted;
    const auto fin = Json{{"finalized", ChainFixture::hashOf(1001)}};
    EXPECT_EQ(submitWith({fin}, false).state(), S::succeeded);
    store = CountingStore();
    const TransactionLifecycleRecord held = submitWith({fin}, true);
    EXPECT_EQ(held.state(), S::unknownNeedsVerification);
    EXPECT_EQ(held.postStateVerification().status(), PostStateVerificationStatus::contradicted);
}

TEST_F(RunnerTest, TheBuildGateRefusesOtherPredictionCallsBeforeAnything) {
    Phase6bSubmission s = steps();
    // Another call of the same pallet, so the gate must look at the call name too.
    s.intent = TransactionIntent("AiPredictions", "register_model", Json::object(), ChainFixture::kSigner);
    auto r = runner();
    try {
        test::runTask(r.submit(std::move(s)));
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "This production participant build cannot submit register_model.");
    }
    // Zero writes means the refusal comes before even the awaitingAuthentication record. The gate
    // by itself lets a call of another pallet pass.
    EXPECT_EQ(store.writes, 0);
    EXPECT_NO_THROW(requirePhase6bCallEnabledForBuild(TransactionIntent("Balances", "transfer", Json::object(), "x")));
}

}  // namespace

}  // namespace runner_test
