#include "session_test_util.h"
#include "support/session_fixtures.h"
#include "workspace/test_session.h"

#include <gtest/gtest.h>

namespace test_session_test {

namespace {

using namespace nuv::workspace;
using nuv::workspace::testing::failure;
using S = Phase6bTestStage;
using O = Phase6bTestOutcome;

const auto kMarket = fixtures::marketForClaimFixture();

Phase6bTestSession newSession(std::vector<std::string> addresses = {fixtures::kAccountA, fixtures::kAccountB}) {
    return Phase6bTestSession(
        {.participatingPublicAddresses = std::move(addresses), .sessionId = " s-1 ", .startedAt = fixtures::sessionStart()});
}

// The fixture's PASS record of the stage with another outcome.
Phase6bStageRecord recordOf(S stage, O outcome) {
    Json json = fixtures::passedRecord(stage, kMarket).toJson();
    json["result"] = std::string(label(outcome));
    return Phase6bStageRecord::fromJson(json);
}

TEST(TestSessionTest, ParticipantsAreTrimmedAndDeduplicated) {
    const auto session = newSession({" A ", "A", "B"});
    EXPECT_EQ(session.participatingPublicAddresses(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(session.testSessionId(), "s-1");
    EXPECT_EQ(failure([] { newSession({"A", "   "}); }),
              R"(Invalid argument (participatingPublicAddresses): Must not be empty: "   ")");
    EXPECT_EQ(failure([] { newSession({}); }), "Invalid argument(s): At least one participating public address is required.");
    EXPECT_EQ(failure([] {
                  Phase6bTestSession({.participatingPublicAddresses = {"A"}, .sessionId = "\t", .startedAt = {}});
              }),
              R"(Invalid argument (sessionId): Must not be empty: "\t")");
}

TEST(TestSessionTest, StagesAreRecordedStrictlyInOrder) {
    auto session = newSession();
    EXPECT_EQ(session.nextStage(), S::selectTestAccounts);
    EXPECT_EQ(failure([&] { session.recordStage(recordOf(S::verifyBalancesAndRuntime, O::pass)); }),
              "Bad state: Expected stage selectTestAccounts, got verifyBalancesAndRuntime.");
    for (const auto& row : Phase6bTestLifecycle::stages()) session.recordStage(recordOf(row.stage, O::pass));
    EXPECT_FALSE(session.nextStage().has_value());
    EXPECT_TRUE(session.isComplete());
    EXPECT_EQ(session.overallOutcome(), O::pass);
    EXPECT_EQ(failure([&] { session.recordStage(recordOf(S::exportReport, O::pass)); }),
              "Bad state: Expected stage none, got exportReport.");

    auto claim = newSession();
    for (int i = 0; i < 12; ++i) claim.recordStage(recordOf(S(i), O::pass));
    EXPECT_EQ(failure([&] { claim.recordStage(recordOf(S::exportReport, O::pass)); }),
              "Bad state: Expected stage claimWinningPayout, got exportReport.");
}

TEST(TestSessionTest, SignerMustParticipateAndUnmetPrerequisitesBlock) {
    auto single = newSession({fixtures::kAccountA});
    single.recordStage(recordOf(S::selectTestAccounts, O::pass));
    single.recordStage(recordOf(S::verifyBalancesAndRuntime, O::pass));
    single.recordStage(recordOf(S::onboardModel, O::pass));  // signed by A
    for (int i = 3; i < 8; ++i) single.recordStage(recordOf(S(i), O::pass));
    // The NO stake is signed by Account B, who does not take part here.
    EXPECT_EQ(failure([&] { single.recordStage(recordOf(S::stakeNoFromAccountB, O::pass)); }),
              "Invalid argument(s): The selected signer must be a participating public address.");
    EXPECT_EQ(single.records().size(), 8u);

    auto session = newSession();
    session.recordStage(recordOf(S::selectTestAccounts, O::pass));
    session.recordStage(recordOf(S::verifyBalancesAndRuntime, O::pass));
    session.recordStage(recordOf(S::onboardModel, O::fail));
    for (O refused : {O::pass, O::fail}) {
        EXPECT_EQ(failure([&] { session.recordStage(recordOf(S::approveModel, refused)); }),
                  "Bad state: A stage with unmet lifecycle prerequisites must be BLOCKED.");
    }
    session.recordStage(recordOf(S::approveModel, O::blocked));
    EXPECT_EQ(session.nextStage(), S::configureDelegation);
    EXPECT_EQ(session.overallOutcome(), O::fail);
}

TEST(TestSessionTest, FinishNeedsEveryStage) {
    auto session = newSession();
    for (int i = 0; i < 14; ++i) session.recordStage(recordOf(S(i), O::pass));
    EXPECT_EQ(failure([&] { session.finish(fixtures::sessionStart()); }),
              "Bad state: A test session can finish only after all lifecycle stages are recorded.");
    session.recordStage(recordOf(S::exportReport, O::pass));
    EXPECT_EQ(failure([&] { session.finish(fixtures::sessionStart() - std::chrono::microseconds(1)); }),
              "Invalid argument (endedAt): Must not be before startedAt: 2025-03-01T09:59:59.999999Z");
    session.finish(fixtures::sessionStart());
    EXPECT_TRUE(session.isFinished());
    EXPECT_FALSE(session.nextStage().has_value());
    EXPECT_EQ(failure([&] { session.finish(fixtures::sessionStart()); }), "Bad state: The test session is already finished.");
    EXPECT_EQ(failure([&] { session.recordStage(recordOf(S::exportReport, O::pass)); }),
              "Bad state: A finished test session cannot be changed.");
}

TEST(TestSessionTest, ReaderReplaysTheWalk) {
    auto finished = fixtures::sessionThrough(15, kMarket);
    finished.finish(fixtures::stageTime(S::exportReport));
    const Json json = finished.toJson();
    EXPECT_EQ(json["overallResult"], "PASS");
    EXPECT_EQ(Phase6bTestSession::fromJson(json).toJson().dump(), json.dump());

    const Json open = fixtures::sessionThrough(14, kMarket).toJson();
    EXPECT_EQ(open["endedAt"], nullptr);
    EXPECT_EQ(open["overallResult"], "BLOCKED");
    struct Case {
        const char* what;
        Json base;
        const char* key;
        Json value;
        const char* printed;
    };
    Json swapped = open["stages"];
    std::swap(swapped[0], swapped[1]);
    const Case cases[] = {
        {"batch allowed", open, "batchAutomationAllowed", true,
         "FormatException: Persisted session safety policy does not match this wallet build."},
        {"two per confirmation", open, "maximumTransactionsPerConfirmation", 2,
         "FormatException: Persisted session safety policy does not match this wallet build."},
        {"overall result", open, "overallResult", "PASS",
         "FormatException: Persisted overall result does not match its stage records."},
        {"ended with fourteen stages", open, "endedAt", "2025-03-01T11:00:00.000Z",
         "Bad state: A test session can finish only after all lifecycle stages are recorded."},
        {"ended before it started", json, "endedAt", "2025-03-01T09:00:00.000Z",
         "Invalid argument (endedAt): Must not be before startedAt: 2025-03-01T09:00:00.000Z"},
        {"stages out of order", open, "stages", swapped,
         "Bad state: Expected stage selectTestAccounts, got verifyBalancesAndRuntime."},
        {"start without Z", open, "startedAt", "2025-03-01T10:00:00.000+01:00",
         "FormatException: startedAt must be a UTC ISO-8601 string."},
    };
    for (const auto& c : cases) {
        Json edited = c.base;
        edited[c.key] = c.value;
        EXPECT_EQ(failure([&] { Phase6bTestSession::fromJson(edited); }), c.printed) << c.what;
    }
}

}  // namespace

}  // namespace test_session_test
