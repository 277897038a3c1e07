// A restored controlled session in the workspace: its stage tables, the
// guarded path's session gates (each with nothing signed, journaled or
// broadcast), the pending call evidence saved before the broadcast, and the
// recording of PASS, FAIL, still-pending and auxiliary outcomes, each checked
// against the checkpoint as it is stored. The action path runs the real
// runner and journal over the chain fixture behind the workspace's own node
// connection; Verify runs the real chain recovery there.

#include "workspace/session_recording.h"

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "support/session_fixtures.h"
#include "support/workspace_rig.h"
#include "unit/workspace/action_fakes.h"
#include "workspace/action_host.h"
#include "workspace/checkpoint_restore.h"
#include "workspace/workspace_verification.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace session_recording_test {

namespace {

using namespace std::chrono_literals;
using nuv::workspace::Json;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
using nuv::test::action::ChainFixture;
using nuv::test::action::FakeChain;
using nuv::test::action::FakePrompts;
using nuv::test::action::kFee;
using nuv::test::action::kUnit;
using nuv::test::workspace::ReadsScript;
using nuv::test::workspace::WorkspaceRig;
using nuv::predictions::Phase6bCallFactory;
using nuv::predictions::Phase6bCallIntent;
using nuv::predictions::PostStateVerification;
using nuv::predictions::PostStateVerificationStatus;
using nuv::predictions::TransactionLifecycleRecord;
using nuv::workspace::BigInt;
using nuv::workspace::kTestSessionCheckpointKey;
using nuv::workspace::Phase6bEvidenceOutcome;
using nuv::workspace::Phase6bPendingCallEvidence;
using nuv::workspace::Phase6bSessionRecording;
using nuv::workspace::Phase6bTestOutcome;
using nuv::workspace::Phase6bTestSessionCheckpoint;
using nuv::workspace::Phase6bTestStage;
using nuv::workspace::SessionTime;
namespace fx = nuv::workspace::fixtures;
using Stage = Phase6bTestStage;
using State = nuv::predictions::TransactionLifecycleState;
using Side = Phase6bCallFactory::Side;
using Recording = Phase6bSessionRecording;

// record() builds the call path as "AiPredictions." plus the call name, and the stage records are
// compared with kStakePath. The two constants must therefore change together.
const std::string kStakeCall = "stake_on_prediction_outcome_side";
const std::string kStakePath = "AiPredictions.stake_on_prediction_outcome_side";
// Gives a third account that is neither A nor B, for the gate that refuses an active signer
// outside the session's two participants.
const std::string kAbandonPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// The checkpoint of a session waiting at stage `open` (1-based count of
// stages recorded + 1) on the claim fixture's market, with the market
// baselines a passed stake needs.
Phase6bTestSessionCheckpoint checkpointWaitingAfter(std::size_t recorded) {
    // Swaps the session alone, so the ids (model 1, prediction 2, market 2) and the baselines stay
    // those of the claim checkpoint. With recorded = 8 the NO stake on market 2 is waiting; with 9
    // it is the read-only accounting refresh, where no transaction belongs.
    auto args = fx::checkpointAtClaim().fields();
    args.session = fx::sessionThrough(recorded, fx::marketForClaimFixture());
    return Phase6bTestSessionCheckpoint(std::move(args));
}

// A session at stage 3 that has captured no ids yet.
Phase6bTestSessionCheckpoint checkpointWithoutIds() {
    auto args = fx::checkpointAtStakeYes().fields();
    // The source checkpoint stands at the YES stake with seven records. Cutting it to two and
    // clearing all three ids lets a test watch the ids being filled in from nothing.
    args.session = fx::sessionThrough(2, fx::marketForStakeFixture());
    args.modelId = args.predictionId = args.marketId = std::nullopt;
    return Phase6bTestSessionCheckpoint(std::move(args));
}

// The workspace of one screen over a stored checkpoint: Accounts A and B
// (A active), the session recording, the action path and Verify.
struct SessionWorld {
    explicit SessionWorld(const Phase6bTestSessionCheckpoint& checkpoint) {
        a = runTask(rig.accounts.addAccount(nuv::test::workspace::kDevPhrase, "Account A"));
        rig.clock.advance(5ms);
        b = runTask(rig.accounts.addAccount(nuv::test::workspace::kUser2Phrase, "Account B"));
        runTask(rig.accounts.setActive(a.id));
        // The checkpoint has to be in the store before open(), because state.start() restores the
        // session from there and the tests read that session right after construction.
        rig.store.seed(std::string(kTestSessionCheckpointKey), checkpoint.encode());
        // The fake chain's preflight answers for market 0, the market of the YES stake fixture.
        // Tests that stake on market 2 set this to 2 before they submit.
        engineChain->preflight.market->tokenId = 0;
        open();
    }
    ~SessionWorld() {
        // A test may end with a checkpoint write still held at the gate or a task still waiting on
        // a timer. Firing the gate, moving the clock an hour on and spinning the event loop lets
        // them finish while the objects they use still exist; close() comes after that.
        if (rig.store.writeGate) rig.store.writeGate->fire();
        rig.clock.advance(std::chrono::hours(1));
        nuv::test::spinFor(5ms);
        close();
    }

    // A new screen over what is stored now (a restart of the program).
    void open() {
        // The old screen is torn down completely first, so rig.state() below hands out a new state
        // instead of the one that holds the previous session in memory.
        close();
        auto& state = rig.state();
        recording = std::make_unique<Recording>(state);
        // Outcomes of Verify go through the recording's evidence recorder, the same step that the
        // action path uses. The tag "Verify" lets the tests tell its post-state checks from those
        // of the path, which are tagged with the call name.
        state.setVerifyAction(nuv::workspace::journalVerificationAction(
            recording->evidenceRecorder(),
            [this](std::shared_ptr<const nuv::Nuv>) { return verifier("Verify"); }));
        actionHost = std::make_unique<nuv::workspace::Phase6bWorkspaceActionHost>(state, rig.host, *rig.provider);
        // The initializers are positional and must follow the member order of the services struct.
        // The last one, recording->hooks(), is what joins the session gates, the baseline capture,
        // the saving of evidence and the stage recording to the action path.
        nuv::workspace::Phase6bActionServices services{
            rig.store,
            rig.clock,
            rig.engine,
            rig.accounts,
            [this](auto, auto) { return engineChain; },
            [this](auto, std::string callName, Json) { return verifier(callName); },
            recording->hooks()};
        path = std::make_unique<nuv::workspace::Phase6bActionPath>(std::move(services), *actionHost, prompts);
        // Started once the Verify action, the host and the path are in place, so the restored
        // session is wired up from its first moment.
        runTask(state.start());
        // Runs on the first open() alone. A later open() keeps the client, its scripts and the
        // call factory, so a restarted screen meets the same chain as before. In block 1001 our
        // extrinsic follows the timestamp at index 1, which matches the 1 in success(1).
        if (!rpc) {
            rpc = std::dynamic_pointer_cast<FakeRpcClient>(rig.provider->provider());
            chain.script(*rpc);
            chain.addBlock(1001, {ChainFixture::kTimestampExtrinsic, nuv::crypto::toHex(ChainFixture::kOurExtrinsic)},
                           ChainFixture::success(1));
            factory = std::make_unique<Phase6bCallFactory>(*rig.provider->api());
        }
    }
    void close() {
        // Taken down in the reverse order of building: the path uses the host and the recording's
        // hooks, and the host and the recording both refer to the state. Resetting the state
        // earlier would leave them with references to a destroyed object.
        path.reset();
        actionHost.reset();
        recording.reset();
        rig.state_.reset();
    }

    // Logs the tag in `verified` and answers with postState as it is when the check runs. The
    // details, {"checked": callName}, come back later as the chain-state evidence of the stage
    // record, which shows that the verifier's answer was carried over unchanged.
    nuv::predictions::PostStateVerifier verifier(std::string callName) {
        return [this, callName](const TransactionLifecycleRecord&) -> QCoro::Task<PostStateVerification> {
            verified.push_back(callName);
            Json details = Json::object();
            details["checked"] = callName;
            co_return PostStateVerification(postState, rig.clock.now(), details);
        };
    }

    nuv::workspace::Phase6bWorkspaceScreenState& state() { return rig.state(); }
    // Needs a restored session. Look it up afresh after open(), since a restart builds a new state
    // and session, and a reference kept from before would be left hanging.
    const nuv::workspace::Phase6bTestSession& session() { return *state().session().testSession; }
    Phase6bCallIntent stake(int tokenId, Side side) const { return factory->stake(BigInt(tokenId), side, kUnit); }
    // Returns when the whole run has ended. A test that has to act in the middle of a run, such as
    // moving the clock past a deadline, must hold the task from path->submitIntent itself.
    void submit(const Phase6bCallIntent& intent) { runTask(path->submitIntent(intent)); }
    void use(const nuv::wallet::WalletAccount& account) { runTask(rig.accounts.setActive(account.id)); }

    // Every watch is answered with inclusion and finality in block 1001; the
    // hook's evidence is looked at as the extrinsic goes out.
    void finalizeEveryWatch() {
        rpc->scriptAlways("author_submitAndWatchExtrinsic", [this](const Json&) {
            // The snapshot is taken while the submission call is being answered, before any
            // inclusion status exists. Whatever it shows was therefore in place before the node
            // could have reported anything back.
            atBroadcast.push_back(pendingNow());
            return FakeReply::subscription("w1", {"ready", Json{{"inBlock", ChainFixture::hashOf(1001)}},
                                                  Json{{"finalized", ChainFixture::hashOf(1001)}}});
        });
    }
    // The pending record ids in the state and in the stored checkpoint.
    std::string pendingNow() {
        // State entries come first, then stored ones, so one saved entry reads "state X;stored X;"
        // and an empty string means that neither place holds any. An entry in memory that did not
        // reach the store would read "state X;" and fail the comparison.
        std::string out;
        for (const auto& [id, e] : state().session().pendingCallEvidence.entries()) out += "state " + id + ";";
        // The decoded checkpoint needs a name here. Looping directly over
        // stored().fields().pendingCalls would, before C++23, destroy the temporary checkpoint
        // before the loop body runs.
        const Phase6bTestSessionCheckpoint checkpoint = stored();
        for (const auto& e : checkpoint.fields().pendingCalls) out += "stored " + e.recordId() + ";";
        return out;
    }

    Phase6bTestSessionCheckpoint stored() {
        // Decodes the stored text anew on each call, so the checks see what a restart would read
        // and not the live session. It needs a stored checkpoint, which the constructor seeds.
        return Phase6bTestSessionCheckpoint::decode(*rig.stored(kTestSessionCheckpointKey));
    }
    std::vector<TransactionLifecycleRecord> journal() {
        // Loads through a new journal object over the same store and engine, so the result comes
        // from what was written and not from records held by the action path.
        return runTask(nuv::predictions::Phase6bTransactionJournal(rig.store, rig.engine).load());
    }
    std::size_t broadcasts() const { return rpc->callsOf("author_submitAndWatchExtrinsic").size(); }
    const std::vector<std::string>& messages() const { return rig.host.messages; }

    // Verify pressed on the record's tile, until it has finished.
    void verify(const std::string& recordId) {
        // A failing ASSERT leaves this helper but not the calling test, whose later checks still
        // run. The call only starts the verification; its end is seen when the state reports no
        // action in progress.
        ASSERT_TRUE(state().verifyJournalRecord(recordId));
        ASSERT_TRUE(nuv::test::waitUntil([&] { return !state().actionInProgress(); }));
    }

    Phase6bEvidenceOutcome record(const fx::SessionCall& call, const TransactionLifecycleRecord& record,
                                  std::optional<BigInt> fee = kFee) {
        // Calls the recording step directly, with no signing or broadcast. The evidence comes from
        // `call` and the journal side from `record`, so a test can pass two that disagree. A fee
        // of nullopt means that no estimate was available, which differs from a fee of zero.
        return runTask(recording->recordTestTransactionEvidence(call.arguments, call.call, "AiPredictions." + call.call,
                                                                fee, record, std::nullopt));
    }
    TransactionLifecycleRecord journaled(const fx::SessionCall& call) {
        // Puts a ready-made record into the journal without running the action path, so a test can
        // start from a lifecycle state of its choice.
        const TransactionLifecycleRecord r = fx::sessionCallRecord(call, SessionTime(rig.clock.now()));
        rig.journal(r);
        return r;
    }

    // Declared first and therefore destroyed last: the factory below was built on the API of the
    // rig's provider, and the services refer to its store, clock and accounts.
    WorkspaceRig rig;
    nuv::wallet::WalletAccount a, b;
    FakePrompts prompts;
    // One fake for the whole life of the world, handed to the path again after a restart. Its
    // counters of fee queries and signatures therefore add up over all submissions of a test.
    std::shared_ptr<FakeChain> engineChain = std::make_shared<FakeChain>();
    // The answer given by the verifiers of both the path and Verify. With confirmed, a succeeded
    // call can count as a PASS.
    PostStateVerificationStatus postState = PostStateVerificationStatus::confirmed;
    std::vector<std::string> verified;
    std::vector<std::string> atBroadcast;
    ChainFixture chain;
    std::shared_ptr<FakeRpcClient> rpc;
    std::unique_ptr<Phase6bCallFactory> factory;
    std::unique_ptr<Recording> recording;
    std::unique_ptr<nuv::workspace::Phase6bWorkspaceActionHost> actionHost;
    std::unique_ptr<nuv::workspace::Phase6bActionPath> path;
};

// --- the stage tables ---------------------------------------------------------

TEST(SessionRecordingTest, StageCallsAuxiliaryCallsAndSignersFollowTheTables) {
    // Ids of the claim fixture: model 1, prediction 2, market 2.
    SessionWorld world(fx::checkpointAtSettle());
    const Recording& r = *world.recording;
    // An id argument has to equal the session's own id. It may be a string "1", a number 1 or hex
    // "0x2" for market 2, while "two" or a missing id matches nothing. The same call can change
    // its role: close_prediction is the stage's own call at validate-or-close, auxiliary at
    // settle-market, and there only for prediction 2.
    const struct {
        Stage stage;
        std::string call;
        Json arguments;
        bool matches, auxiliary;
    } cases[] = {
        {Stage::onboardModel, "register_model", Json::object(), true, false},
        {Stage::approveModel, "approve_model", {{"model_id", "1"}}, true, false},
        {Stage::approveModel, "approve_model", {{"model_id", 1}}, true, false},
        {Stage::approveModel, "approve_model", {{"model_id", "3"}}, false, false},
        {Stage::approveModel, "approve_model", Json::object(), false, false},
        {Stage::configureDelegation, "set_model_submitter", {{"model_id", "1"}}, true, false},
        {Stage::createPrediction, "submit_prediction", {{"model_id", "1"}}, true, false},
        {Stage::createOrTokenizeMarket, "tokenize_prediction", {{"prediction_id", "2"}}, true, false},
        {Stage::stakeYesFromAccountA, kStakeCall, {{"token_id", "2"}, {"side", "Yes"}}, true, false},
        {Stage::stakeYesFromAccountA, kStakeCall, {{"token_id", "2"}, {"side", "No"}}, false, false},
        {Stage::stakeYesFromAccountA, kStakeCall, {{"token_id", "5"}, {"side", "Yes"}}, false, false},
        {Stage::stakeNoFromAccountB, kStakeCall, {{"token_id", "2"}, {"side", "No"}}, true, false},
        {Stage::stakeNoFromAccountB, "unstake_from_prediction_outcome_side", {{"token_id", "2"}, {"side", "No"}},
         false, false},
        {Stage::validateOrClosePrediction, "validate_prediction", {{"prediction_id", "2"}}, true, false},
        {Stage::validateOrClosePrediction, "close_prediction", {{"prediction_id", "2"}}, true, false},
        {Stage::settleMarket, "admin_finalize_prediction_outcome", {{"token_id", "2"}}, true, false},
        {Stage::settleMarket, "finalize_prediction_outcome_after_dispute_window", {{"token_id", "2"}}, true, false},
        {Stage::settleMarket, "propose_prediction_outcome", {{"token_id", "2"}}, false, true},
        {Stage::settleMarket, "propose_prediction_outcome", {{"token_id", "3"}}, false, false},
        {Stage::settleMarket, "close_prediction", {{"prediction_id", "2"}}, false, true},
        {Stage::settleMarket, "close_prediction", {{"prediction_id", "7"}}, false, false},
        {Stage::validateOrClosePrediction, "propose_prediction_outcome", {{"token_id", "2"}}, false, false},
        {Stage::claimWinningPayout, "claim_prediction_market_payout", {{"token_id", "0x2"}}, true, false},
        {Stage::claimWinningPayout, "claim_prediction_market_payout", {{"token_id", "two"}}, false, false},
        {Stage::refreshAndVerifyAccounting, "claim_prediction_market_payout", {{"token_id", "2"}}, false, false},
        {Stage::exportReport, "register_model", Json::object(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nuv::workspace::name(c.stage)) + " " + c.call + " " + c.arguments.dump());
        // The stage is passed in, so the table can ask about stages other than the waiting one.
        // Both answers are checked in each row, because a call that is merely auxiliary must not
        // be taken for the one that completes the stage.
        EXPECT_EQ(r.callMatchesStage(c.stage, c.arguments, c.call), c.matches);
        EXPECT_EQ(r.callIsAllowedAuxiliaryForStage(c.stage, c.arguments, c.call), c.auxiliary);
    }

    // The two stakes name a fixed signer. nullopt for the claim means that the table prescribes no
    // address for it.
    EXPECT_EQ(r.expectedSessionSigner(Stage::stakeYesFromAccountA), fx::kAccountA);
    EXPECT_EQ(r.expectedSessionSigner(Stage::stakeNoFromAccountB), fx::kAccountB);
    EXPECT_EQ(r.expectedSessionSigner(Stage::claimWinningPayout), std::nullopt);

    // Before the session knows its market, no market call belongs to it.
    SessionWorld early(checkpointWithoutIds());
    // Token 0 is a valid market id, so a session without a market must not treat its missing id as
    // 0. Registering a model matches whatever its arguments say, as the model 9 on the next check
    // shows.
    EXPECT_FALSE(early.recording->callMatchesStage(Stage::stakeYesFromAccountA,
                                                   {{"token_id", "0"}, {"side", "Yes"}}, kStakeCall));
    EXPECT_TRUE(early.recording->callMatchesStage(Stage::onboardModel, {{"model_id", "9"}}, "register_model"));
}

TEST(SessionRecordingTest, WithOneParticipantTheNoStakeHasNoExpectedSigner) {
    using nuv::workspace::Phase6bTestSession;
    // The session lists Account A alone, and the balances below cover the same single address.
    Phase6bTestSession session({.participatingPublicAddresses = {fx::kAccountA},
                                .sessionId = fx::kSessionId,
                                .startedAt = fx::sessionStart()});
    SessionWorld world(Phase6bTestSessionCheckpoint({.savedAt = fx::sessionStart(),
                                                     .session = session,
                                                     .startingBalances = {{fx::kAccountA, BigInt(1)}},
                                                     .latestBalances = {{fx::kAccountA, BigInt(1)}}}));
    EXPECT_EQ(world.recording->expectedSessionSigner(Stage::stakeYesFromAccountA), fx::kAccountA);
    // With no second address the answer is empty; it does not fall back to Account A.
    EXPECT_EQ(world.recording->expectedSessionSigner(Stage::stakeNoFromAccountB), std::nullopt);
}

TEST(SessionRecordingTest, PrerequisiteChecksComeFromTheSessionsRecords) {
    // Builds a world for the checkpoint and copies the checks out as plain strings, since the
    // world is gone when the lambda returns. Each string joins the name, the result and the
    // evidence, so one comparison covers all three.
    const auto checksOf = [](const Phase6bTestSessionCheckpoint& checkpoint, Stage stage) {
        SessionWorld world(checkpoint);
        std::vector<std::string> out;
        for (const auto& c : world.recording->sessionPrerequisiteChecks(stage)) {
            out.push_back(c.name() + (c.passed() ? " passed: " : " failed: ") + c.evidence());
        }
        return out;
    };
    EXPECT_EQ(checksOf(fx::checkpointAtStakeYes(), Stage::stakeYesFromAccountA),
              std::vector<std::string>{"Create or tokenize market passed: PASS at 2025-03-01T10:07:00.000Z"});
    // A stage that was recorded as FAIL is not enough: the check fails and quotes the recorded
    // outcome with its time.
    EXPECT_EQ(checksOf(fx::checkpointAfterFailedTokenize(), Stage::stakeYesFromAccountA),
              std::vector<std::string>{"Create or tokenize market failed: FAIL at 2025-03-01T10:07:00.000Z"});
    // The stage asked about need not be the waiting one. This session stands at the YES stake, so
    // settle-market has no record yet, and a missing record counts as a failed check.
    EXPECT_EQ(checksOf(fx::checkpointAtStakeYes(), Stage::claimWinningPayout),
              std::vector<std::string>{"Settle market failed: No stage record."});
    // Selecting the accounts has no earlier stage to lean on, so the check is for an active
    // session and its evidence is the session id.
    EXPECT_EQ(checksOf(fx::checkpointAtStakeYes(), Stage::selectTestAccounts),
              std::vector<std::string>{"Controlled session active passed: controlled-session-devnode-1"});
}

TEST(SessionRecordingTest, IdsAreCapturedFromEventsThenArgumentsAndKeptOnceSet) {
    SessionWorld world(checkpointWithoutIds());
    // The model id is given by the event alone, under the key "ModelID" and as a number, while the
    // prediction id is given by the arguments alone. One capture thus has to use both sources, and
    // nothing here names a market.
    fx::SessionCall registered{.call = "register_model", .arguments = {{"prediction_id", "9"}}};
    registered.events = {nuv::predictions::LifecycleRelevantEvent("AiPredictions", "ModelRegistered",
                                                                  Json{{"ModelID", 4}, {"owner", "x"}})};
    const auto first = fx::sessionCallRecord(registered, SessionTime(world.rig.clock.now()));
    world.recording->captureSessionIds(registered.arguments, first);
    // A reference to the live session state, so the checks after the second capture see its effect
    // without another lookup.
    const auto& s = world.state().session();
    EXPECT_EQ(s.modelId, "4") << "the event's id before the argument";
    EXPECT_EQ(s.predictionId, "9");
    EXPECT_EQ(s.marketId, std::nullopt);

    fx::SessionCall later{.call = "tokenize_prediction",
                          .arguments = {{"model_id", "8"}, {"prediction_id", "10"}, {"token_id", "0x5"}}};
    const auto second = fx::sessionCallRecord(later, SessionTime(world.rig.clock.now()));
    // Model 8 and prediction 10 are ignored because both ids are already set. The market is still
    // empty, so it is taken from token_id, with hex "0x5" stored as decimal "5".
    world.recording->captureSessionIds(later.arguments, second);
    EXPECT_EQ(s.modelId, "4");
    EXPECT_EQ(s.predictionId, "9");
    EXPECT_EQ(s.marketId, "5");
}

// --- the session gates ----------------------------------------------------------

TEST(SessionRecordingTest, EverySessionGateStopsBeforeAnythingIsSigned) {
    const std::string waitingForStake =
        "The active controlled session is waiting for Stake YES from Account A. This call is out of sequence or "
        "targets different session IDs.";
    // Each row is arranged to be stopped by one gate, with its own exact message. The checkpoint
    // and the intent are functions because each row gets a world of its own, and the call factory
    // that builds an intent exists only inside that world.
    const struct {
        const char* name;
        std::function<Phase6bTestSessionCheckpoint()> checkpoint;
        std::function<void(SessionWorld&)> setUp;
        std::function<Phase6bCallIntent(SessionWorld&)> intent;
        std::string message;
    } cases[] = {
        {"finished session", fx::finishedCheckpoint, nullptr, [](SessionWorld& w) { return w.stake(2, Side::yes); },
         "The controlled session is complete and frozen. Export it or explicitly restart before submitting another "
         "live action."},
        {"pending evidence", fx::checkpointAtStakeYes,
         [](SessionWorld& w) {
             // An entry in memory is enough to close the gate. No journal record exists for this
             // id and nothing is written, so the row also shows that the gate does not depend on
             // the journal.
             const std::string id = "nuv-intent-v1:00000000000000aa:1";
             w.state().mutableSession().pendingCallEvidence.put(
                 id, Phase6bPendingCallEvidence({.callName = kStakeCall, .callPath = kStakePath, .recordId = id}));
         },
         [](SessionWorld& w) { return w.stake(0, Side::yes); },
         "A prior controlled transaction still needs its session evidence reconciled. Use Verify in Diagnostics; do "
         "not resubmit."},
        {"checkpoint write in flight", fx::checkpointAtStakeYes,
         [](SessionWorld& w) {
             // The unfired gate holds the write, so the count stays at 1 for the whole submission.
             // The destructor of the world releases it.
             w.rig.store.writeGate = std::make_shared<nuv::platform::AsyncEvent>();
             w.state().persistTestSessionCheckpoint();
             ASSERT_EQ(w.state().checkpointWritesInFlight(), 1);
         },
         [](SessionWorld& w) { return w.stake(0, Side::yes); },
         "Wait for the secure session checkpoint to finish before the next controlled action."},
        {"failed checkpoint write", fx::checkpointAtStakeYes,
         [](SessionWorld& w) {
             // The failed write is already over when the stake is submitted, so no write is in
             // flight any more. What stops the call is the block that the failure left behind.
             w.rig.store.failWrites = 1;
             ASSERT_FALSE(runTask(w.state().persistTestSessionCheckpoint()));
         },
         [](SessionWorld& w) { return w.stake(0, Side::yes); },
         "This controlled session is blocked until its public evidence is saved successfully to secure local "
         "storage."},
        {"not a participant", fx::checkpointAtStakeYes,
         [](SessionWorld& w) { w.use(runTask(w.rig.accounts.addAccount(kAbandonPhrase, "Other"))); },
         [](SessionWorld& w) { return w.stake(0, Side::yes); },
         "The active account is not one of this controlled session's two approved public signers. Select Account A "
         "or Account B."},
        {"wrong side", fx::checkpointAtStakeYes, nullptr, [](SessionWorld& w) { return w.stake(0, Side::no); },
         waitingForStake},
        {"wrong market", fx::checkpointAtStakeYes, nullptr, [](SessionWorld& w) { return w.stake(5, Side::yes); },
         waitingForStake},
        {"read-only stage", [] { return checkpointWaitingAfter(9); }, nullptr,
         [](SessionWorld& w) { return w.factory->claim(2); },
         "The active controlled session is waiting for Refresh and verify accounting. This call is out of sequence "
         "or targets different session IDs."},
        {"prerequisite not passed", fx::checkpointAfterFailedTokenize, nullptr,
         [](SessionWorld& w) { return w.stake(0, Side::yes); },
         "This session cannot submit another live transaction because a prerequisite stage did not pass. Export or "
         "restart the session."},
        {"Account B for the YES stake", fx::checkpointAtStakeYes, [](SessionWorld& w) { w.use(w.b); },
         [](SessionWorld& w) { return w.stake(0, Side::yes); },
         std::string("This test stage requires Account A: ") + fx::kAccountA},
        {"Account A for the NO stake", [] { return checkpointWaitingAfter(8); }, nullptr,
         [](SessionWorld& w) { return w.stake(2, Side::no); },
         std::string("This test stage requires Account B: ") + fx::kAccountB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWorld world(c.checkpoint());
        // The node is ready to finalize whatever it is sent. A call that slipped past its gate
        // would run to its end and show up in the counts below, not hang.
        world.finalizeEveryWatch();
        if (c.setUp) c.setUp(world);
        // Counted after the setup and just before the submission, so the later comparison concerns
        // the refused call alone.
        const std::size_t recorded = world.session().records().size();
        // The setup itself may have produced messages, for example about a failed checkpoint
        // write. They are dropped so that the exact comparison below sees the gate's message
        // alone.
        world.rig.host.messages.clear();
        world.submit(c.intent(world));

        EXPECT_EQ(world.messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(world.prompts.reasons.empty()) << "nobody was asked to authenticate";
        // The sum is zero only if both counters are. Even the fee estimate, which comes before
        // signing, was not asked for.
        EXPECT_EQ(world.engineChain->feeQueries + world.engineChain->signatures, 0);
        EXPECT_TRUE(world.journal().empty());
        EXPECT_EQ(world.broadcasts(), 0u);
        EXPECT_EQ(world.session().records().size(), recorded);
        // A refusal also has to release the action flag, or the next attempt would be turned away
        // as already running.
        EXPECT_FALSE(world.state().actionInProgress());
    }
}

// --- recording along the path ---------------------------------------------------------

TEST(SessionRecordingTest, StakesYesFromAThenNoFromBRecordStagesEightAndNineWithEvidenceAroundEachBroadcast) {
    SessionWorld world(fx::checkpointAtStakeYes());
    world.finalizeEveryWatch();
    using nuv::workspace::Phase6bPersistedMarketEvidence;
    const nuv::predictions::Phase6bMarket market =
        nuv::workspace::marketFromCheckpoint(Phase6bPersistedMarketEvidence::fromJson(fx::market0Json()));
    ReadsScript baseline;
    baseline.market = market;
    // One script is enough for both stakes: the market totals are read before the YES stake, and
    // the NO stake captures no baseline. The expected totals further down come from this same
    // market.
    world.rig.scripts.push_back(baseline);

    world.submit(world.stake(0, Side::yes));
    ASSERT_EQ(world.prompts.receipts.size(), 1u) << testing::PrintToString(world.messages());
    // A copy, not a reference, because the second submission adds to the receipts and may move the
    // vector's elements.
    const TransactionLifecycleRecord yes = world.prompts.receipts[0];
    EXPECT_EQ(yes.state(), State::succeeded);
    EXPECT_TRUE(yes.requiresPostStateVerification()) << "the stage's own call";
    ASSERT_EQ(world.atBroadcast.size(), 1u);
    EXPECT_EQ(world.atBroadcast[0], "state " + yes.id() + ";stored " + yes.id() + ";")
        << "saved and stored before the extrinsic went out";
    EXPECT_EQ(world.pendingNow(), "") << "resolved by the stage's record";
    EXPECT_TRUE(world.messages().empty()) << testing::PrintToString(world.messages());

    // The checkpoint as stored re-reads, validates and holds stage 8 and the baseline.
    Phase6bTestSessionCheckpoint stored = world.stored();
    ASSERT_EQ(stored.session().records().size(), 8u);
    // Refers into `stored`, so it is valid only until `stored` is assigned again after the NO
    // stake.
    const auto& eight = stored.session().records().back();
    EXPECT_EQ(eight.stage(), Stage::stakeYesFromAccountA);
    EXPECT_EQ(eight.result(), Phase6bTestOutcome::pass);
    EXPECT_EQ(eight.exactCall(), kStakePath);
    EXPECT_EQ(eight.publicSigner(), fx::kAccountA);
    // The estimate given by the fake chain, kept from before the submission through to the stage
    // record. Without a fee the stage would not have been passed.
    EXPECT_EQ(eight.feeEstimate()->baseUnits(), kFee);
    EXPECT_TRUE(eight.warnings().empty());
    EXPECT_EQ(eight.perActionConfirmation().statement(), Recording::kDefaultConfirmation);
    EXPECT_EQ(eight.receiptReference()->referenceId(), yes.id());
    EXPECT_EQ(eight.receiptReference()->dispatchResult(), "success");
    EXPECT_EQ(eight.receiptReference()->finalizedBlockNumber(), 1001);
    EXPECT_TRUE(eight.chainStateVerification().verified());
    // These are the details that the path's verifier returned, stored unchanged as evidence.
    EXPECT_EQ(eight.chainStateVerification().evidence(), (Json{{"checked", kStakeCall}}));
    ASSERT_TRUE(stored.fields().marketTotals);
    // Both figures equal the totals of the scripted market read, which was made before the YES
    // stake went out.
    EXPECT_EQ(stored.fields().marketTotals->yesBeforeBaseUnits(), market.yesTotal);
    EXPECT_EQ(stored.fields().marketTotals->noAfterBaseUnits(), market.noTotal);
    EXPECT_TRUE(stored.fields().pendingCalls.empty());

    // The NO stake belongs to Account B, and the signer gate would stop it while A is still
    // active.
    world.use(world.b);
    world.submit(world.stake(0, Side::no));
    ASSERT_EQ(world.prompts.receipts.size(), 2u) << testing::PrintToString(world.messages());
    const TransactionLifecycleRecord no = world.prompts.receipts[1];
    ASSERT_EQ(world.atBroadcast.size(), 2u);
    // Only the second id appears, so the entry of the YES stake had been cleared from both the
    // state and the store before this broadcast.
    EXPECT_EQ(world.atBroadcast[1], "state " + no.id() + ";stored " + no.id() + ";");
    stored = world.stored();
    ASSERT_EQ(stored.session().records().size(), 9u);
    EXPECT_EQ(stored.session().records().back().stage(), Stage::stakeNoFromAccountB);
    EXPECT_EQ(stored.session().records().back().result(), Phase6bTestOutcome::pass);
    EXPECT_EQ(stored.session().records().back().publicSigner(), fx::kAccountB);
    EXPECT_EQ(world.pendingNow(), "");
    // One post-state check for each stake, both started by the action path and none by Verify.
    EXPECT_EQ(world.verified, (std::vector<std::string>{kStakeCall, kStakeCall}));
}

TEST(SessionRecordingTest, AMissingBaselineMarketStopsTheRunBeforeTheRunner) {
    SessionWorld world(fx::checkpointAtStakeYes());
    world.finalizeEveryWatch();
    world.submit(world.stake(0, Side::yes));  // the scripted reads know no market 0
    // The message carries the reader's own reason after a fixed prefix, so the user learns which
    // market could not be read.
    EXPECT_EQ(world.messages(), std::vector<std::string>{"Unable to capture pre-stake market totals: Canonical market "
                                                         "#0 was not found."});
    EXPECT_EQ(world.engineChain->signatures, 0) << "only the fee estimate";
    // The baseline is captured before the runner starts, and it is the runner that writes the
    // journal. Stopping here therefore leaves no record that would need resolving later.
    EXPECT_TRUE(world.journal().empty());
    EXPECT_FALSE(world.state().session().marketTotalsBaseline);
}

TEST(SessionRecordingTest, ARefusedPersistenceHookBroadcastsNothing) {
    const struct {
        const char* name;
        // Run from the fake chain's onSign, which puts it after the gates have passed and before
        // the hook that saves the evidence.
        std::function<void(SessionWorld&)> beforeHook;
        std::string text;
        // A failed write blocks the session until its evidence is saved. A replaced session
        // refuses this one call and leaves no block behind.
        bool blocked;
    } cases[] = {
        {"the write fails", [](SessionWorld& w) { w.rig.store.failWrites = 1; },
         "The controlled transaction descriptor could not be saved. Nothing was broadcast.", true},
        {"the session was replaced",
         [](SessionWorld& w) {
             // The replacement is an equal copy at a new address. The hook must notice that the
             // session is another object, even though its contents are the same.
             auto& session = w.state().mutableSession().testSession;
             session = std::make_shared<nuv::workspace::Phase6bTestSession>(*session);
         },
         "The controlled session changed before submission. Nothing was broadcast.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWorld world(checkpointWaitingAfter(8));  // the NO stake: no baseline to capture
        world.finalizeEveryWatch();
        world.use(world.b);
        // The claim fixture's market is 2, so the preflight has to answer for that market and not
        // for the default 0.
        world.engineChain->preflight.market->tokenId = 2;
        // The fault is armed during signing on purpose. Set earlier, the single failing write
        // could be used up by another write to the same store, or the session gate could refuse
        // the call before the hook is reached.
        world.engineChain->onSign = [&] { c.beforeHook(world); };
        world.submit(world.stake(2, Side::no));

        EXPECT_EQ(world.broadcasts(), 0u);
        ASSERT_EQ(world.messages().size(), 1u);
        EXPECT_EQ(world.messages()[0], c.text) << "nothing reached the node: no uncertain wording";
        EXPECT_EQ(world.pendingNow(), "") << "the entry is taken back";
        const auto journal = world.journal();
        ASSERT_EQ(journal.size(), 1u);
        // The record was journaled before the hook refused. As nothing was sent, it ends as
        // failed, a terminal state, and not as an uncertain one that would have to be looked up on
        // the chain.
        EXPECT_EQ(journal[0].state(), State::failed);
        EXPECT_EQ(world.session().records().size(), 8u);
        EXPECT_EQ(world.state().sessionBlockReason().has_value(), c.blocked);
    }
}

TEST(SessionRecordingTest, AnUncertainSubmissionStaysPendingThroughARestartUntilVerifySettlesIt) {
    SessionWorld world(checkpointWaitingAfter(8));
    world.use(world.b);
    world.engineChain->preflight.market->tokenId = 2;
    // The watch reports "ready" and then falls silent, so the runner cannot learn whether the
    // extrinsic was included.
    world.rpc->scriptAlways("author_submitAndWatchExtrinsic",
                            [](const Json&) { return FakeReply::subscription("w1", {"ready"}); });
    // The task is held here because the clock has to be moved while it is waiting; submit() would
    // block until the run has ended.
    auto running = world.path->submitIntent(world.stake(2, Side::no));
    // The deadline may pass only after the extrinsic has gone out, otherwise the run would end as
    // unsent and not as uncertain. The short spin that follows gives the "ready" status time to
    // arrive.
    ASSERT_TRUE(nuv::test::waitUntil([&] { return world.broadcasts() == 1; }));
    nuv::test::spinFor(20ms);
    world.rig.clock.advance(std::chrono::minutes(10));  // past the submission deadline, silently
    runTask(std::move(running));

    ASSERT_EQ(world.prompts.receipts.size(), 1u);
    const TransactionLifecycleRecord uncertain = world.prompts.receipts[0];
    EXPECT_EQ(uncertain.state(), State::unknownNeedsVerification);
    EXPECT_EQ(world.messages(), std::vector<std::string>{std::string(Recording::kRemainsOpen)});
    EXPECT_EQ(world.pendingNow(), "state " + uncertain.id() + ";stored " + uncertain.id() + ";");
    // The fee is saved with the pending call because the stage may be recorded after a restart,
    // when the estimate is no longer in memory. Stage 9 takes it from here, as the last part of
    // this test shows.
    EXPECT_EQ(world.stored().fields().pendingCalls.at(0).feeBaseUnits(), kFee);
    EXPECT_EQ(world.session().records().size(), 8u);

    // A restart over the stored checkpoint and journal: still blocked.
    world.open();
    // The entry in the state can only have come from the checkpoint, since the previous state was
    // destroyed.
    EXPECT_EQ(world.pendingNow(), "state " + uncertain.id() + ";stored " + uncertain.id() + ";");
    world.rig.host.messages.clear();
    world.submit(world.stake(2, Side::no));
    // Pending evidence exists as well, but the message concerns the unresolved journal record, so
    // that check answers first. The next test shows the evidence message, with a record that is
    // already terminal.
    EXPECT_EQ(world.messages(), std::vector<std::string>{"Resolve every pending or uncertain transaction before "
                                                         "signing another action."});

    // Verify finds it finalized in block 1001 and records stage 9.
    world.chain.finalized = 1100;
    world.rig.host.messages.clear();
    world.verify(uncertain.id());
    EXPECT_EQ(world.messages(), std::vector<std::string>{"Chain verification result: succeeded."});
    EXPECT_EQ(world.pendingNow(), "");
    const Phase6bTestSessionCheckpoint stored = world.stored();
    ASSERT_EQ(stored.session().records().size(), 9u);
    EXPECT_EQ(stored.session().records().back().result(), Phase6bTestOutcome::pass);
    EXPECT_EQ(stored.session().records().back().feeEstimate()->baseUnits(), kFee);
    // The first run ended before any post-state check, so the single entry is the one made by
    // Verify.
    EXPECT_EQ(world.verified, std::vector<std::string>{"Verify"});
}

TEST(SessionRecordingTest, PendingEvidenceOfATerminalRecordBlocksUntilVerifyAppliesIt) {
    SessionWorld world(checkpointWaitingAfter(8));
    // The arguments and the signer must be those of the waiting stage, and the evidence below must
    // repeat the arguments exactly, amount included. Evidence that differs from the journal is
    // refused.
    const fx::SessionCall call{.arguments = {{"token_id", "2"}, {"side", "No"}, {"amount", "5"}},
                               .signer = fx::kAccountB};
    const TransactionLifecycleRecord r = world.journaled(call);
    // Reproduces a stop between two steps: the journal already holds the terminal record, but the
    // session has not yet turned it into a stage record.
    world.state().mutableSession().pendingCallEvidence.put(
        r.id(), Phase6bPendingCallEvidence({.arguments = {{"token_id", "2"}, {"side", "No"}, {"amount", "5"}},
                                            .callName = kStakeCall,
                                            .callPath = kStakePath,
                                            .feeBaseUnits = kFee,
                                            .recordId = r.id()}));
    runTask(world.state().refresh());  // the record and its Verify tile are loaded
    world.use(world.b);
    world.submit(world.stake(2, Side::no));
    EXPECT_EQ(world.messages(), std::vector<std::string>{std::string(Recording::kPendingEvidence)});

    world.rig.host.messages.clear();
    world.verify(r.id());
    EXPECT_EQ(world.messages(), std::vector<std::string>{"The durable terminal journal record was applied to the "
                                                         "controlled session without resubmitting."});
    // Eight restored records plus the one that Verify added from the journal.
    EXPECT_EQ(world.stored().session().records().size(), 9u);
    EXPECT_EQ(world.pendingNow(), "");
    // The journaled record already carries its post-state result, so a chain check would add
    // nothing.
    EXPECT_TRUE(world.verified.empty()) << "the chain was not asked";
}

// --- the recording step --------------------------------------------------------------

TEST(SessionRecordingTest, EvidenceThatDiffersFromTheJournalRecordBlocksAndRecordsNothing) {
    // The first row differs from this by one unit in the amount, 1001 against 1000. The second
    // keeps the arguments and changes the call name. Either difference is enough for a refusal.
    const fx::SessionCall journaled{.arguments = {{"token_id", "0"}, {"side", "Yes"}, {"amount", "1000"}}};
    const struct {
        const char* name;
        fx::SessionCall evidence;
    } cases[] = {
        {"one argument", {.arguments = {{"token_id", "0"}, {"side", "Yes"}, {"amount", "1001"}}}},
        {"the call", {.call = "unstake_from_prediction_outcome_side", .arguments = journaled.arguments}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWorld world(fx::checkpointAtStakeYes());
        const TransactionLifecycleRecord r = world.journaled(journaled);
        // The raw stored text is kept, not a decoded checkpoint, so the comparison at the end
        // catches any rewrite.
        const std::string before = *world.rig.stored(kTestSessionCheckpointKey);

        EXPECT_EQ(world.record(c.evidence, r), Phase6bEvidenceOutcome::refused);
        EXPECT_EQ(world.state().sessionBlockReason(),
                  "Controlled-session call evidence does not match transaction journal record " + r.id() +
                      ". Signing remains blocked.");
        EXPECT_EQ(world.messages(), std::vector<std::string>{"Session evidence does not match the journaled "
                                                             "transaction. Nothing was advanced or resubmitted."});
        EXPECT_EQ(world.session().records().size(), 7u);
        // A refusal writes nothing: the block lives in the state, while the stored checkpoint
        // keeps its seven records unchanged.
        EXPECT_EQ(*world.rig.stored(kTestSessionCheckpointKey), before);
    }
}

// The evidence step blocks while a checkpoint write (the program going to
// the background) is still in flight: that write saved the state from before
// the block, so its end must not lift it; a write begun after it does.
TEST(SessionRecordingTest, ABlockSetWhileACheckpointWriteIsInFlightOutlastsThatWrite) {
    const fx::SessionCall journaled{.arguments = {{"token_id", "0"}, {"side", "Yes"}, {"amount", "1000"}}};
    const fx::SessionCall differing{.arguments = {{"token_id", "0"}, {"side", "Yes"}, {"amount", "1001"}}};
    SessionWorld world(fx::checkpointAtStakeYes());
    const TransactionLifecycleRecord r = world.journaled(journaled);
    // Set after the record has been journaled, so what the gate holds up is the checkpoint write
    // that the next line starts.
    world.rig.store.writeGate = std::make_shared<nuv::platform::AsyncEvent>();
    world.state().handleLifecycle(nuv::platform::AppLifecycleEvent::paused);
    ASSERT_EQ(world.state().checkpointWritesInFlight(), 1);

    EXPECT_EQ(world.record(differing, r), Phase6bEvidenceOutcome::refused);
    // Kept to compare later, so the test shows that the very same reason survives and has not been
    // cleared and replaced by another.
    const auto blocked = world.state().sessionBlockReason();
    ASSERT_TRUE(blocked);
    world.rig.store.writeGate->fire();
    ASSERT_TRUE(nuv::test::waitUntil([&] { return world.state().checkpointWritesInFlight() == 0; }));
    // The test clock has not moved since the write began, so its save time equals the present one.
    // This rules out that the block survived merely because the write had failed.
    EXPECT_EQ(world.stored().fields().savedAt, world.rig.clock.now()) << "the earlier write went through";
    EXPECT_EQ(world.state().sessionBlockReason(), blocked);

    // This write starts after the block was set and saves the state that includes what led to it,
    // so its success may lift the block.
    EXPECT_TRUE(runTask(world.state().persistTestSessionCheckpoint()));
    EXPECT_FALSE(world.state().sessionBlockReason());
}

TEST(SessionRecordingTest, AFailedStakeRecordsFailWithItsWarningsInOrder) {
    // The warnings are compared as an ordered list: fee, post-state, signer. The first row has a
    // fee and the right signer and gets one warning; the second lacks both and gets all three.
    // Without a dispatch result, the receipt falls back to the state's name, "failed", and counts
    // as not finalized.
    const struct {
        const char* name;
        fx::SessionCall call;
        std::optional<BigInt> fee;
        std::vector<std::string> warnings;
        std::string dispatch;
        bool finalized;
    } cases[] = {
        {"dispatch failed",
         {.state = State::failed, .postState = PostStateVerificationStatus::notRun},
         kFee,
         {"Canonical post-state was not conclusively verified."},
         "failure",
         true},
        {"failed without a dispatch result, no fee, Account B",
         {.signer = fx::kAccountB, .state = State::failed, .dispatched = false},
         std::nullopt,
         {"Fee estimate was unavailable.", "Canonical post-state was not conclusively verified.",
          "The selected signer does not match this stage."},
         "failed",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWorld world(fx::checkpointAtStakeYes());
        const TransactionLifecycleRecord r = world.journaled(c.call);
        // Put there to show that a FAIL resolves the pending entry just as a PASS does.
        world.state().mutableSession().pendingCallEvidence.put(
            r.id(), Phase6bPendingCallEvidence({.callName = kStakeCall, .callPath = kStakePath, .recordId = r.id()}));

        // A failed record is final even without a fee or with the wrong signer: the stage is
        // closed as FAIL, and those flaws become warnings. A succeeded record with the same flaws
        // is kept pending instead.
        EXPECT_EQ(world.record(c.call, r, c.fee), Phase6bEvidenceOutcome::recorded);
        const Phase6bTestSessionCheckpoint stored = world.stored();
        ASSERT_EQ(stored.session().records().size(), 8u);
        const auto& eight = stored.session().records().back();
        EXPECT_EQ(eight.result(), Phase6bTestOutcome::fail);
        EXPECT_EQ(eight.warnings(), c.warnings);
        EXPECT_EQ(eight.receiptReference()->dispatchResult(), c.dispatch);
        EXPECT_EQ(eight.receiptReference()->finalized(), c.finalized);
        EXPECT_FALSE(eight.receiptReference()->succeeded());
        // A missing estimate is stored as 0. The warning "Fee estimate was unavailable." is what
        // tells it apart from a real fee of zero.
        EXPECT_EQ(eight.feeEstimate()->baseUnits(), c.fee.value_or(BigInt(0)));
        EXPECT_EQ(eight.chainStateVerification().summary(), "Canonical post-state is not yet conclusive.");
        EXPECT_TRUE(stored.fields().pendingCalls.empty());
        EXPECT_TRUE(world.messages().empty());
    }
}

TEST(SessionRecordingTest, AConfirmedClaimWithItsFeeRecordsTheClaimStageWithoutWarnings) {
    SessionWorld world(fx::checkpointAtClaim());
    // No signer is given, so the fixture's default signs. The claim stage expects no particular
    // address, which is why no signer warning can arise.
    const fx::SessionCall claim{.call = "claim_prediction_market_payout", .arguments = {{"token_id", "2"}}};
    const TransactionLifecycleRecord r = world.journaled(claim);
    EXPECT_EQ(world.record(claim, r), Phase6bEvidenceOutcome::recorded);
    const Phase6bTestSessionCheckpoint stored = world.stored();
    // Twelve restored records, up to settle-market, plus the claim.
    ASSERT_EQ(stored.session().records().size(), 13u);
    const auto& thirteen = stored.session().records().back();
    EXPECT_EQ(thirteen.stage(), Stage::claimWinningPayout);
    EXPECT_EQ(thirteen.result(), Phase6bTestOutcome::pass);
    EXPECT_TRUE(thirteen.warnings().empty());
    EXPECT_EQ(thirteen.exactCall(), "AiPredictions.claim_prediction_market_payout");
    EXPECT_EQ(thirteen.prerequisiteChecks().at(0).name(), "Settle market");
}

TEST(SessionRecordingTest, ASucceededRecordThatIsNotAPassStaysPending) {
    // The first three succeeded on the chain but lack something that a PASS needs; the last is
    // still uncertain. None may be written as FAIL, because the stake may well have gone through,
    // so the stage stays open for Verify.
    const struct {
        const char* name;
        fx::SessionCall call;
        std::optional<BigInt> fee;
    } cases[] = {
        {"no fee", {}, std::nullopt},
        {"Account B signed", {.signer = fx::kAccountB}, kFee},
        {"post-state not confirmed",
         {.postState = PostStateVerificationStatus::notRun, .requiresPostState = false},
         kFee},
        {"not yet terminal", {.state = State::unknownNeedsVerification}, kFee},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWorld world(fx::checkpointAtStakeYes());
        const TransactionLifecycleRecord r = world.journaled(c.call);

        EXPECT_EQ(world.record(c.call, r, c.fee), Phase6bEvidenceOutcome::keptPending);
        // No entry was put in beforehand: the recording step itself creates it and writes it to
        // the checkpoint.
        EXPECT_EQ(world.pendingNow(), "state " + r.id() + ";stored " + r.id() + ";");
        // The fee is saved as it was given. In the first row it stays empty and is not turned into
        // 0, so the gap is still visible to a later Verify.
        EXPECT_EQ(world.stored().fields().pendingCalls.at(0).feeBaseUnits(), c.fee);
        EXPECT_EQ(world.session().records().size(), 7u);
        EXPECT_EQ(world.messages(), std::vector<std::string>{std::string(Recording::kRemainsOpen)});
    }
}

TEST(SessionRecordingTest, ASubmissionWithoutHashLeavesThePendingEvidenceAlone) {
    SessionWorld world(fx::checkpointAtStakeYes());
    // A record still in signing has no transaction hash, so there is nothing that could be looked
    // up on the chain.
    const fx::SessionCall call{.state = State::signing};  // left there when its failure could not be journaled
    const TransactionLifecycleRecord r = world.journaled(call);
    EXPECT_EQ(world.record(call, r), Phase6bEvidenceOutcome::keptPending);
    EXPECT_EQ(world.messages(), std::vector<std::string>{std::string(Recording::kNoHash)});
    // The outcome is keptPending although no entry exists: for a record without a hash, the step
    // leaves the pending evidence as it found it and adds nothing.
    EXPECT_EQ(world.pendingNow(), "");
}

TEST(SessionRecordingTest, ATerminalAuxiliaryCloseClearsItsEntryOnlyWhenTheCheckpointIsWritten) {
    const fx::SessionCall close{.call = "close_prediction", .arguments = {{"prediction_id", "2"}}};
    for (const bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "the write fails" : "written");
        SessionWorld world(fx::checkpointAtSettle());
        const TransactionLifecycleRecord r = world.journaled(close);
        world.state().mutableSession().pendingCallEvidence.put(
            r.id(), Phase6bPendingCallEvidence({.arguments = {{"prediction_id", "2"}},
                                                .callName = "close_prediction",
                                                .callPath = "AiPredictions.close_prediction",
                                                .recordId = r.id()}));
        // Saved before the fault is armed, so the stored checkpoint really holds the entry.
        // Otherwise the failing case could not show that the stored copy outlives the attempt to
        // clear it.
        ASSERT_TRUE(runTask(world.state().persistTestSessionCheckpoint()));
        world.rig.store.failWrites = writeFails ? 1 : 0;

        const Phase6bEvidenceOutcome outcome = world.record(close, r);
        EXPECT_EQ(world.session().records().size(), 11u) << "the settle-market stage stays open";
        if (!writeFails) {
            // The outcome is cleared and not recorded: an auxiliary call ends its own entry but
            // completes no stage.
            EXPECT_EQ(outcome, Phase6bEvidenceOutcome::cleared);
            EXPECT_EQ(world.pendingNow(), "");
            EXPECT_EQ(world.messages(),
                      std::vector<std::string>{"The auxiliary close_prediction transaction is terminal. Its pending "
                                               "descriptor was cleared; the settle-market stage remains open."});
        } else {
            EXPECT_EQ(outcome, Phase6bEvidenceOutcome::refused);
            // After the failed write the entry is in the state again and matches the stored
            // checkpoint. Had it been dropped from memory alone, the entry would have come back at
            // the next restart.
            EXPECT_EQ(world.pendingNow(), "state " + r.id() + ";stored " + r.id() + ";");
            EXPECT_EQ(world.messages(), std::vector<std::string>{std::string(Recording::kAuxiliaryNotCleared)});
            // The session stays blocked as well, so no further call can be signed on top of
            // evidence that was not saved.
            EXPECT_TRUE(world.state().sessionBlockReason());
        }
    }
}

}  // namespace

}  // namespace session_recording_test
