/*
 * Checks the decisions made about a transaction record after a restart, after finality and when
 * its intent is submitted again. Records come from recordIn in the state a case needs, and the
 * results are judged by their state, creation time and evidence. Resolving a finalized record is a
 * coroutine, so those tests run it to its end with runTask and give it a fake clock to make its
 * timestamps known. The guard holds one record per intent key, which makes the order of calls
 * matter in its tests: what an earlier call left decides whether the next is accepted.
 */
#include "predictions/lifecycle_policies.h"

#include "records_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace lifecycle_policies_test {

namespace {

using namespace nuv::predictions;
using nuv::test::at;
using nuv::test::recordIn;
using nuv::test::runTask;
using S = TransactionLifecycleState;
using A = StartupReconciliationAction;

// The table covers the ten states. The cut lies at submitting: records in the three states before
// it are dropped as unsigned drafts, while one caught in submitting may or may not have reached
// the chain and is marked unknown first. The two resolved states need nothing.
TEST(StartupReconciliationPolicyTest, ActionsAndRecordsToVerify) {
    const std::vector<std::pair<S, A>> table = {
        {S::preparing, A::discardUnsignedDraft},
        {S::awaitingAuthentication, A::discardUnsignedDraft},
        {S::signing, A::discardUnsignedDraft},
        {S::submitting, A::markUnknownThenVerify},
        {S::submitted, A::resumeWatchingAndVerify},
        {S::inBlock, A::resumeWatchingAndVerify},
        {S::finalized, A::verifyDispatchAndPostState},
        {S::unknownNeedsVerification, A::verifyBeforeAnyRetry},
        {S::succeeded, A::noAction},
        {S::failed, A::noAction},
    };
    for (const auto& [state, action] : table) {
        EXPECT_EQ(StartupReconciliationPolicy::actionFor(recordIn(state)), action) << enumName(state);
    }
    EXPECT_EQ(enumTextForm(A::noAction), "StartupReconciliationAction.noAction");

    // Two of the four come back, in the order given: succeeded needs no action and preparing is
    // discarded. The submitting record returns as unknownNeedsVerification, and its creation time
    // shows that it is still the same record.
    const auto verify = StartupReconciliationPolicy::recordsRequiringChainVerification(
        {recordIn(S::submitting, at(1)), recordIn(S::succeeded), recordIn(S::preparing), recordIn(S::finalized, at(2))});
    ASSERT_EQ(verify.size(), 2u);
    EXPECT_EQ(verify[0].state(), S::unknownNeedsVerification);
    EXPECT_EQ(verify[0].createdAt(), at(1));
    EXPECT_EQ(verify[1].state(), S::finalized);
}

// Makes a verifier with a fixed answer. The status lives in the closure and not in the coroutine's
// frame, so the verifier has to outlive the task it returns if the body ever suspends before using
// it.
PostStateVerifier returning(PostStateVerificationStatus status) {
    return [status](const TransactionLifecycleRecord&) -> QCoro::Task<PostStateVerification> {
        co_return PostStateVerification(status, at(9), Json::object());
    };
}

TEST(TransactionFinalizationPolicyTest, EvidenceDecidesOnlyWhenItIsRequired) {
    // The clock stands at 42 while the canned evidence is dated 9, so a timestamp tells whether
    // the policy or the verifier made the evidence.
    nuv::test::FakeClock clock(at(42));
    const auto resolve = [&](bool needsEvidence, PostStateVerifier verifier) {
        return runTask(TransactionFinalizationPolicy::resolveSuccessfulDispatch(recordIn(S::finalized, at(), "7", needsEvidence),
                                                                                std::move(verifier), clock));
    };
    using P = PostStateVerificationStatus;
    // When evidence is required, a confirmation is needed for success and a contradiction leaves
    // the outcome unknown. When it is not required, the contradiction is still stored in the
    // record but does not change the state.
    EXPECT_EQ(resolve(true, returning(P::confirmed)).state(), S::succeeded);
    EXPECT_EQ(resolve(true, returning(P::contradicted)).state(), S::unknownNeedsVerification);
    EXPECT_EQ(resolve(false, returning(P::contradicted)).state(), S::succeeded);
    EXPECT_EQ(resolve(false, returning(P::contradicted)).postStateVerification().status(), P::contradicted);

    const PostStateVerifier throwing = [](const TransactionLifecycleRecord&) -> QCoro::Task<PostStateVerification> {
        throw nuv::StateError("line one\nline two\r\nline three");
        // Not reached, but needed: a co_return makes this lambda a coroutine, so the exception
        // travels through the task. Without it the call itself would throw before there was a task
        // to await.
        co_return PostStateVerification();
    };
    for (const bool needsEvidence : {true, false}) {
        // A verifier that throws does not make the resolution fail. The policy turns the exception
        // into inconclusive evidence stamped with its own clock, and then applies the same rule as
        // for other evidence.
        const auto record = resolve(needsEvidence, throwing);
        EXPECT_EQ(record.state(), needsEvidence ? S::unknownNeedsVerification : S::succeeded);
        const auto& evidence = record.postStateVerification();
        EXPECT_EQ(evidence.status(), P::inconclusive);
        EXPECT_EQ(evidence.checkedAt(), at(42));
        // Each line break, "\n" as well as "\r\n", becomes one space, so the stored error is a
        // single line. The "Bad state: " part is not in the exception's what(), which the next
        // test compares without it.
        EXPECT_EQ(evidence.details().dump(),
                  R"({"reason":"Canonical post-state verification failed safely.",)"
                  R"("error":"Bad state: line one line two line three"})");
    }
}

TEST(TransactionFinalizationPolicyTest, RequiresAFinalizedSuccessfulDispatch) {
    nuv::test::FakeClock clock;
    auto failedDispatch = recordIn(S::submitted);
    // Starts with the evidence a move needs and then replaces the dispatch result, so the record
    // reaches finalized legally but with a failed dispatch.
    TransactionLifecycleRecord::Changes c = nuv::test::everything();
    c.dispatchResult = TransactionDispatchResult(DispatchResultStatus::failure,
                                                 RuntimeDispatchError{"BadOrigin", std::nullopt, std::nullopt},
                                                 std::nullopt);
    // One record has the wrong state, the other the right state and the wrong dispatch result. The
    // verifier would confirm both, so the refusal comes from the record alone.
    for (const auto& record : {recordIn(S::submitted), failedDispatch.transitionTo(S::finalized, c)}) {
        try {
            runTask(TransactionFinalizationPolicy::resolveSuccessfulDispatch(
                record, returning(PostStateVerificationStatus::confirmed), clock));
            // Without this, a call that returned normally would let the test pass.
            ADD_FAILURE() << "resolved";
        } catch (const nuv::StateError& e) {
            EXPECT_STREQ(e.what(), "Post-state resolution requires a finalized successful dispatch.");
        }
    }
}

TEST(DuplicateSubmissionGuardTest, RegisterAndUpdate) {
    DuplicateSubmissionGuard guard;
    // An unknown outcome is unresolved, so it blocks a new attempt for the same intent. After the
    // refusal the guard still holds the first record, as its creation time shows.
    guard.registerRecord(recordIn(S::unknownNeedsVerification, at(1)));
    EXPECT_THROW(guard.registerRecord(recordIn(S::preparing, at(2))), DuplicateSubmissionException);
    EXPECT_EQ(guard.find(recordIn(S::preparing).intentKey())->createdAt(), at(1));

    DuplicateSubmissionGuard resolved;
    // A succeeded record is resolved, so the next registration takes its place.
    resolved.registerRecord(recordIn(S::succeeded, at(1)));
    resolved.registerRecord(recordIn(S::preparing, at(2)));
    EXPECT_EQ(resolved.find(recordIn(S::preparing).intentKey())->createdAt(), at(2));
    // An update must concern the record being held. Creation time is part of the id, so time 2
    // matches and advances the state, while time 3 is another record and is refused. The size
    // stays 1 throughout, one place per intent.
    resolved.update(recordIn(S::signing, at(2)));
    EXPECT_EQ(resolved.find(recordIn(S::preparing).intentKey())->state(), S::signing);
    EXPECT_THROW(resolved.update(recordIn(S::signing, at(3))), DuplicateSubmissionException);
    EXPECT_EQ(resolved.size(), 1u);
}

TEST(DuplicateSubmissionGuardTest, RestoreAdoptsUnresolvedRecordsAndReportsConflicts) {
    DuplicateSubmissionGuard guard;
    // Of the three intents only "2" is unresolved, so it alone is adopted, and it then blocks a
    // new attempt just as a registered record would.
    guard.restore({recordIn(S::succeeded, at(1), "1"), recordIn(S::finalized, at(2), "2"),
                   recordIn(S::failed, at(3), "3")});
    EXPECT_EQ(guard.size(), 1u);
    EXPECT_THROW(guard.registerRecord(recordIn(S::preparing, at(4), "2")), DuplicateSubmissionException);
    guard.restore({recordIn(S::finalized, at(2), "2")});  // the same record again: kept

    try {
        DuplicateSubmissionGuard twice;
        // Two unresolved records of one intent cannot both be held, and neither is picked: restore
        // throws and names the intent.
        twice.restore({recordIn(S::finalized, at(1)), recordIn(S::finalized, at(2))});
        ADD_FAILURE() << "restored";
    } catch (const nuv::StateError& e) {
        EXPECT_EQ(std::string(e.what()), "Multiple unresolved submissions exist for intent " +
                                             recordIn(S::preparing).intentKey() +
                                             ". Every record must be reconciled before retry.");
    }

    // Memory holds an unresolved record for the default intent and a resolved one for intent "9".
    DuplicateSubmissionGuard live;
    live.registerRecord(recordIn(S::signing, at(5)));
    live.registerRecord(recordIn(S::failed, at(6), "9"));
    try {
        // The durable record for "9" may replace the resolved one. The other differs in creation
        // time from the unresolved record in memory, and that is the conflict. A restore that
        // throws is not rolled back, so callers must expect a partly updated guard.
        live.restore({recordIn(S::submitted, at(7), "9"), recordIn(S::unknownNeedsVerification, at(1))});
        ADD_FAILURE() << "restored";
    } catch (const nuv::StateError& e) {
        EXPECT_STREQ(e.what(), "In-memory and durable unresolved transaction records conflict.");
    }
    // The group handled before the failure stays adopted.
    EXPECT_EQ(live.find(recordIn(S::preparing, at(), "9").intentKey())->state(), S::submitted);
}

}  // namespace

}  // namespace lifecycle_policies_test
