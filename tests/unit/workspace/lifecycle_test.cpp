/*
 * Pins the stage table, the rule that folds stage records into one outcome, and the exact spelling
 * of names and labels. The table test walks the rows by index, so enum order, row order and the
 * numbers 1 to 15 have to agree. The outcome cases build their records through recordWith and
 * compare the aggregate with an expected outcome. The last test goes from text back to the enums
 * and checks the exception text for near misses.
 */
#include "session_test_util.h"
#include "support/session_fixtures.h"
#include "workspace/test_lifecycle.h"

#include <gtest/gtest.h>

namespace lifecycle_test {

namespace {

using namespace nuv::workspace;
using nuv::workspace::testing::failure;
using S = Phase6bTestStage;
using K = Phase6bStageActionKind;

TEST(LifecycleTest, StageTableRowsAndJson) {
    const auto& table = Phase6bTestLifecycle::stages();
    ASSERT_EQ(table.size(), 15u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].stage, S(i));
        EXPECT_EQ(table[i].number, int(i) + 1);
        // Row 0 has no predecessor, and i - 1 would wrap around there; its empty list is checked
        // below through selectTestAccounts.
        if (i > 0) {
            EXPECT_EQ(table[i].prerequisites, std::vector<S>{S(i - 1)});
        }
    }
    const auto& last = Phase6bTestLifecycle::definitionFor(S::exportReport);
    // The dumped text is compared, so the order of the keys counts as well as their values.
    EXPECT_EQ(last.toJson().dump(),
              R"({"stage":"exportReport","number":15,"title":"Export report","actionKind":"export",)"
              R"("prerequisites":["verifyFinalBalancesAndTreasury"]})");
    EXPECT_EQ(Phase6bTestLifecycle::definitionFor(S::selectTestAccounts).toJson()["prerequisites"], Json::array());

    const std::pair<const char*, K> tail[] = {
        {"Validate or close prediction", K::signedTransaction},
        {"Settle market", K::signedTransaction},
        {"Claim winning payout", K::signedTransaction},
        {"Verify final balances and treasury effects", K::readOnly},
        {"Export report", K::export_},
    };
    // Rows 10 to 14, which carry the numbers 11 to 15.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table[10 + i].title, tail[i].first);
        EXPECT_EQ(table[10 + i].actionKind, tail[i].second);
    }
    EXPECT_EQ(toString(S::settleMarket), "Phase6bTestStage.settleMarket");
    EXPECT_EQ(toString(Phase6bPendingCallResolution::clearWithoutAdvancing),
              "Phase6bPendingCallResolution.clearWithoutAdvancing");
}

// Goes through JSON to change the result alone: the other fields stay those of a passing record of
// that stage.
Phase6bStageRecord recordWith(S stage, Phase6bTestOutcome outcome) {
    const auto passed = fixtures::passedRecord(stage, fixtures::marketForClaimFixture());
    Json json = passed.toJson();
    json["result"] = std::string(label(outcome));
    return Phase6bStageRecord::fromJson(json);
}

TEST(LifecycleTest, OutcomeRule) {
    using O = Phase6bTestOutcome;
    // Each override is an index and its outcome. Stages wrap at 15, so the sixteenth record
    // repeats stage 0.
    auto records = [](int count, std::initializer_list<std::pair<int, O>> overrides) {
        std::vector<Phase6bStageRecord> out;
        for (int i = 0; i < count; ++i) {
            O outcome = O::pass;
            for (const auto& [at, o] : overrides) {
                if (at == i) outcome = o;
            }
            out.push_back(recordWith(S(i % 15), outcome));
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<Phase6bStageRecord> records;
        O expected;
    };
    // A fail decides at any length; without one, only exactly fifteen passes give pass, so both 14
    // and 16 are blocked.
    const Case cases[] = {
        {"empty", {}, O::blocked},
        {"fifteen passes", records(15, {}), O::pass},
        {"fourteen passes", records(14, {}), O::blocked},
        {"one blocked of fifteen", records(15, {{7, O::blocked}}), O::blocked},
        {"one fail of fifteen", records(15, {{3, O::fail}}), O::fail},
        {"fail in an incomplete list", records(2, {{1, O::fail}}), O::fail},
        {"fail outranks blocked", records(4, {{0, O::blocked}, {3, O::fail}}), O::fail},
        {"sixteen passes", records(16, {}), O::blocked},
    };
    for (const auto& c : cases) EXPECT_EQ(aggregatePhase6bTestOutcome(c.records), c.expected) << c.what;
}

TEST(LifecycleTest, NamesAndLabelsAreMatchedExactly) {
    EXPECT_EQ(detail::stageByName("settleMarket"), S::settleMarket);
    EXPECT_EQ(detail::testOutcomeFromLabel("BLOCKED"), Phase6bTestOutcome::blocked);
    for (const char* text : {"SettleMarket", "settle_market", ""}) {
        EXPECT_EQ(failure([&] { detail::stageByName(text); }),
                  std::string("FormatException: Unknown stage: ") + text + ".");
    }
    EXPECT_EQ(failure([] { detail::testOutcomeFromLabel("pass"); }), "FormatException: Unknown test outcome: pass.");
}

}  // namespace

}  // namespace lifecycle_test
