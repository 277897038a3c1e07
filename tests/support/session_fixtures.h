#pragma once

// Valid controlled-session checkpoints built through the real constructors,
// over the local test node's default state (tools/devnode/fixtures/
// default-state.json): Account A is the funded "dev" account, Account B
// "user-2". The stage-8 checkpoint stakes on open market 0 (prediction 0, model
// 0); the stage-13 and finished ones use market 2 (prediction 2, model 1),
// which the node holds settled Correct with dev's YES payout still claimable.

#include "predictions/lifecycle_record.h"
#include "workspace/checkpoint.h"
#include "workspace/test_report.h"

#include <functional>
#include <string>
#include <vector>

namespace nuv::workspace::fixtures {

inline constexpr const char* kAccountA = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";  // dev
inline constexpr const char* kAccountB = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";  // user-2
inline constexpr const char* kMarketOwner = "5FkP3isVF9XMGiYktaobQRYNcyNzsqFXjb7v562H4Z3X27mj";  // user-3
inline constexpr const char* kGenesisHash = "0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4";
inline constexpr const char* kSessionId = "controlled-session-devnode-1";

// 2025-03-01T10:00:00Z, and the completion time of stage n (n minutes later).
SessionTime sessionStart();
SessionTime stageTime(Phase6bTestStage stage);

// The session market of each fixture: "0" for stage 8, "2" for stage 13 and the finished session.
struct SessionMarket {
    std::string modelId, predictionId, marketId;
};
SessionMarket marketForStakeFixture();
SessionMarket marketForClaimFixture();

// A PASS record of the stage as the workspace records it: live for transaction
// stages (receipt finalized and successful), read-only otherwise. The signer is
// Account B for the NO stake and Account A for every other live stage.
Phase6bStageRecord passedRecord(Phase6bTestStage stage, const SessionMarket& market);

// A session with the first `recorded` stages passed.
Phase6bTestSession sessionThrough(std::size_t recorded, const SessionMarket& market);

// A finished session of the claim fixture's PASS records, each record's JSON
// edited first (to give its evidence another shape or size).
Phase6bTestSession finishedSessionWith(const std::function<void(Json& record)>& edit);

// The market views' JSON as canonical storage shows them.
Json market0Json();
Json market2BeforeStakingJson();
Json market2SettledJson();
Json claimPositionJson();  // dev's YES position in market 2, claimed

// Open stage 8 (stakeYesFromAccountA), stages 1 to 7 passed.
Phase6bTestSessionCheckpoint checkpointAtStakeYes();
// Stage 8 still open with its stake of 10 NUVT YES on market 0 saved as pending
// call evidence before the broadcast, and the pre-stake market captured.
Phase6bTestSessionCheckpoint checkpointWithPendingStake();
// Open stage 13 (claimWinningPayout), stages 1 to 12 passed, market baselines present.
Phase6bTestSessionCheckpoint checkpointAtClaim();
// Open stage 12 (settleMarket) on the claim fixture's market, stages 1 to 11 passed.
Phase6bTestSessionCheckpoint checkpointAtSettle();
// Open stage 8 like checkpointAtStakeYes, but its prerequisite stage 7 was recorded FAIL.
Phase6bTestSessionCheckpoint checkpointAfterFailedTokenize();
// All fifteen stages passed, finished, with its completed report.
Phase6bTestSessionCheckpoint finishedCheckpoint();

// finishedCheckpoint with another finished session and the report made from it.
Phase6bTestSessionCheckpoint finishedCheckpointFor(const Phase6bTestSession& session);

// The report that finishedCheckpoint carries, and the arguments it was built from.
Phase6bTestReport::Args finishedReportArgs(const Phase6bTestSession& session);

// One journal record of a session call, as the runner leaves it: succeeded or
// failed through a dispatch finalized in block 1001 (failed with BadOrigin),
// unknownNeedsVerification straight after submitting, failed from there
// without any dispatch result (`dispatched` false), or still signing (no hash).
struct SessionCall {
    std::string call = "stake_on_prediction_outcome_side";
    Json arguments = Json{{"token_id", "0"}, {"side", "Yes"}, {"amount", "1000000000000000000"}};
    std::string signer = kAccountA;
    predictions::TransactionLifecycleState state = predictions::TransactionLifecycleState::succeeded;
    predictions::PostStateVerificationStatus postState = predictions::PostStateVerificationStatus::confirmed;
    // A succeeded record whose post-state is not confirmed must not have required it.
    bool requiresPostState = true;
    bool dispatched = true;
    std::vector<predictions::LifecycleRelevantEvent> events{};
};
predictions::TransactionLifecycleRecord sessionCallRecord(const SessionCall& call, SessionTime createdAt);

// Stored checkpoints that must be refused as they stand: the text
// checkpointAtStakeYes encodes with one change (a number out of range, a
// byte-order mark, a key given twice, a time in a form that encode never
// writes), and the printed refusal of each.
struct DamagedCheckpoint {
    std::string what, text, refusal;
};
std::vector<DamagedCheckpoint> damagedCheckpoints();

}  // namespace nuv::workspace::fixtures
