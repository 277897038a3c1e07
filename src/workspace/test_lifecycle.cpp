/*
 * Defines the fixed order of the fifteen test stages, the texts that stand for enum values, and
 * the rule that folds stage records into one verdict. The stage table is built once from enum
 * positions, and lookups by value or by name walk that table. The names written to JSON are the
 * ones stageByName matches when reading, so the enum order, the name array and the row list must
 * change together.
 */
#include "workspace/test_lifecycle.h"

#include "base/errors.h"
#include "workspace/stage_record.h"

namespace nuv::workspace {

namespace {

using Stage = Phase6bTestStage;
using Kind = Phase6bStageActionKind;

// Indexed by the enum's numeric value, so the order here must equal the enumerator order; a swap
// would give stages each other's names without any error.
constexpr std::array<std::string_view, 15> kStageNames = {
    "selectTestAccounts",         "verifyBalancesAndRuntime",  "onboardModel",
    "approveModel",               "configureDelegation",       "createPrediction",
    "createOrTokenizeMarket",     "stakeYesFromAccountA",      "stakeNoFromAccountB",
    "refreshAndVerifyAccounting", "validateOrClosePrediction", "settleMarket",
    "claimWinningPayout",         "verifyFinalBalancesAndTreasury", "exportReport",
};

std::vector<Phase6bTestStageDefinition> buildTable() {
    struct Row {
        std::string_view title;
        Kind kind;
    };
    // Titles are part of the persisted format: records read back must carry them exactly.
    const Row rows[15] = {
        {"Select test accounts", Kind::readOnly},
        {"Verify balances and runtime", Kind::readOnly},
        {"Onboard or register model", Kind::signedTransaction},
        {"Approve model if required", Kind::conditionalSignedTransaction},
        {"Configure delegation if required", Kind::conditionalSignedTransaction},
        {"Create prediction", Kind::signedTransaction},
        {"Create or tokenize market", Kind::signedTransaction},
        {"Stake YES from Account A", Kind::signedTransaction},
        {"Stake NO from Account B", Kind::signedTransaction},
        {"Refresh and verify accounting", Kind::readOnly},
        {"Validate or close prediction", Kind::signedTransaction},
        {"Settle market", Kind::signedTransaction},
        {"Claim winning payout", Kind::signedTransaction},
        {"Verify final balances and treasury effects", Kind::readOnly},
        {"Export report", Kind::export_},
    };
    std::vector<Phase6bTestStageDefinition> table;
    for (int i = 0; i < 15; ++i) {
        std::vector<Stage> prerequisites;
        // Each stage depends on just the one before it, which makes the table a single chain; the
        // first stage has no prerequisite.
        if (i > 0) prerequisites.push_back(Stage(i - 1));
        // Numbers shown to people start at 1 while enum values start at 0: i = 7 gives
        // stakeYesFromAccountA, number 8, title "Stake YES from Account A", with
        // createOrTokenizeMarket as prerequisite.
        table.push_back({Stage(i), i + 1, rows[i].title, rows[i].kind, std::move(prerequisites)});
    }
    return table;
}

}  // namespace

// The at call throws std::out_of_range for a value outside the array, whereas the switch-based
// overloads below return an empty text.
std::string_view name(Phase6bTestStage stage) { return kStageNames.at(std::size_t(stage)); }

std::string_view name(Phase6bStageActionKind kind) {
    switch (kind) {
    case Kind::readOnly: return "readOnly";
    case Kind::signedTransaction: return "signedTransaction";
    case Kind::conditionalSignedTransaction: return "conditionalSignedTransaction";
    // The enumerator carries an underscore because export is a C++ keyword; the text drops it.
    case Kind::export_: return "export";
    }
    // Reached only by a value that matches no case. Leaving out a default case lets compilers warn
    // when a new enumerator is not handled above.
    return "";
}

std::string_view name(Phase6bTestOutcome outcome) {
    switch (outcome) {
    case Phase6bTestOutcome::pass: return "pass";
    case Phase6bTestOutcome::fail: return "fail";
    case Phase6bTestOutcome::blocked: return "blocked";
    }
    return "";
}

std::string_view name(Phase6bPendingCallResolution resolution) {
    switch (resolution) {
    case Phase6bPendingCallResolution::retain: return "retain";
    case Phase6bPendingCallResolution::clearWithoutAdvancing: return "clearWithoutAdvancing";
    case Phase6bPendingCallResolution::advanceStage: return "advanceStage";
    }
    return "";
}

// Adds the type name in front, as in "Phase6bTestStage.onboardModel"; stageByName expects the bare
// name and refuses this longer form.
std::string toString(Phase6bTestStage stage) { return "Phase6bTestStage." + std::string(name(stage)); }
std::string toString(Phase6bStageActionKind kind) { return "Phase6bStageActionKind." + std::string(name(kind)); }
std::string toString(Phase6bTestOutcome outcome) { return "Phase6bTestOutcome." + std::string(name(outcome)); }
std::string toString(Phase6bPendingCallResolution resolution) {
    return "Phase6bPendingCallResolution." + std::string(name(resolution));
}

// The upper-case form is the one testOutcomeFromLabel reads back, so changing a text here changes
// which stored outcomes can be read.
std::string_view label(Phase6bTestOutcome outcome) {
    switch (outcome) {
    case Phase6bTestOutcome::pass: return "PASS";
    case Phase6bTestOutcome::fail: return "FAIL";
    case Phase6bTestOutcome::blocked: return "BLOCKED";
    }
    return "";
}

Json Phase6bTestStageDefinition::toJson() const {
    Json prerequisiteNames = Json::array();
    // Prerequisites are written as stage names, not numbers: approveModel lists "onboardModel".
    for (Stage p : prerequisites) prerequisiteNames.push_back(std::string(name(p)));
    Json out = Json::object();
    out["stage"] = std::string(name(stage));
    out["number"] = number;
    out["title"] = std::string(title);
    out["actionKind"] = std::string(name(actionKind));
    out["prerequisites"] = std::move(prerequisiteNames);
    return out;
}

const std::vector<Phase6bTestStageDefinition>& Phase6bTestLifecycle::stages() {
    // Built on the first call, with initialization that is thread-safe by the language rules, and
    // then kept for the rest of the program, so references to its rows stay valid.
    static const std::vector<Phase6bTestStageDefinition> table = buildTable();
    return table;
}

const Phase6bTestStageDefinition& Phase6bTestLifecycle::definitionFor(Phase6bTestStage stage) {
    for (const auto& row : stages()) {
        if (row.stage == stage) return row;
    }
    // Reached when an integer outside the table was cast to the enum; the message gives that
    // number.
    throw ArgumentError("stage", "Not a lifecycle stage", std::to_string(int(stage)));
}

Phase6bTestOutcome aggregatePhase6bTestOutcome(const std::vector<Phase6bStageRecord>& records) {
    bool anyBlocked = false;
    for (const auto& record : records) {
        // One failure decides the verdict at once, even if earlier records were blocked.
        if (record.result() == Phase6bTestOutcome::fail) return Phase6bTestOutcome::fail;
        if (record.result() == Phase6bTestOutcome::blocked) anyBlocked = true;
    }
    // A pass needs the full number of records and none of them blocked. Fourteen passing records,
    // or an empty list, therefore come out as blocked: an unfinished session is not a pass.
    if (records.size() == Phase6bTestLifecycle::stageCount && !anyBlocked) return Phase6bTestOutcome::pass;
    return Phase6bTestOutcome::blocked;
}

namespace detail {

Phase6bTestStage stageByName(std::string_view text) {
    for (const auto& row : Phase6bTestLifecycle::stages()) {
        // Exact, case-sensitive match on the name, not the title: "onboardModel" is found,
        // "Onboard or register model" is refused.
        if (name(row.stage) == text) return row.stage;
    }
    throw FormatError("Unknown stage: " + std::string(text) + ".");
}

Phase6bTestOutcome testOutcomeFromLabel(std::string_view text) {
    // Compares against label() itself, so writing and reading share one set of texts. "PASS"
    // matches, the lower-case "pass" from name() does not. A new outcome must be added to this
    // list before it can be read.
    for (auto outcome : {Phase6bTestOutcome::pass, Phase6bTestOutcome::fail, Phase6bTestOutcome::blocked}) {
        if (label(outcome) == text) return outcome;
    }
    throw FormatError("Unknown test outcome: " + std::string(text) + ".");
}

}  // namespace detail

}  // namespace nuv::workspace
