#pragma once

// The fixed vocabulary of a controlled test session: its fifteen stages in walk
// order, what kind of action each stage is, the three outcomes and the rule that
// folds recorded outcomes into one.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/session_values.h"

namespace nuv::workspace {

class Phase6bStageRecord;

enum class Phase6bTestStage {
    selectTestAccounts,
    verifyBalancesAndRuntime,
    onboardModel,
    approveModel,
    configureDelegation,
    createPrediction,
    createOrTokenizeMarket,
    stakeYesFromAccountA,
    stakeNoFromAccountB,
    refreshAndVerifyAccounting,
    validateOrClosePrediction,
    settleMarket,
    claimWinningPayout,
    verifyFinalBalancesAndTreasury,
    exportReport,
};

enum class Phase6bStageActionKind { readOnly, signedTransaction, conditionalSignedTransaction, export_ };

enum class Phase6bTestOutcome { pass, fail, blocked };

// What a journaled session transaction does to the open stage.
enum class Phase6bPendingCallResolution { retain, clearWithoutAdvancing, advanceStage };

// Value names as persisted ("settleMarket", "export", "pass", "retain").
std::string_view name(Phase6bTestStage stage);
std::string_view name(Phase6bStageActionKind kind);
std::string_view name(Phase6bTestOutcome outcome);
std::string_view name(Phase6bPendingCallResolution resolution);

// Text forms: "Phase6bTestStage.settleMarket" and so on.
std::string toString(Phase6bTestStage stage);
std::string toString(Phase6bStageActionKind kind);
std::string toString(Phase6bTestOutcome outcome);
std::string toString(Phase6bPendingCallResolution resolution);

// "PASS", "FAIL", "BLOCKED": what every JSON form writes and reads.
std::string_view label(Phase6bTestOutcome outcome);

struct Phase6bTestStageDefinition {
    Phase6bTestStage stage;
    int number;
    std::string_view title;
    Phase6bStageActionKind actionKind;
    std::vector<Phase6bTestStage> prerequisites;

    Json toJson() const;
};

class Phase6bTestLifecycle {
public:
    static constexpr std::size_t stageCount = 15;

    // The stage table, in walk order.
    static const std::vector<Phase6bTestStageDefinition>& stages();
    static const Phase6bTestStageDefinition& definitionFor(Phase6bTestStage stage);
};

// fail when any record failed; pass for exactly fifteen records none of which
// is blocked; blocked otherwise.
Phase6bTestOutcome aggregatePhase6bTestOutcome(const std::vector<Phase6bStageRecord>& records);

namespace detail {

// Exact, case-sensitive; a format error "Unknown stage: <text>." otherwise.
Phase6bTestStage stageByName(std::string_view text);
// Exact "PASS", "FAIL", "BLOCKED"; a format error "Unknown test outcome: <text>." otherwise.
Phase6bTestOutcome testOutcomeFromLabel(std::string_view text);

}  // namespace detail

}  // namespace nuv::workspace
