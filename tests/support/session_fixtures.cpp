/*
 * Builds fixed sample data for session tests: stage records, sessions, checkpoints, finished
 * reports and transaction records. Clock times and block numbers derive from the stage, and money
 * from a handful of constants, so the same arguments give the same result. passedRecord makes one
 * record, sessionThrough strings the first few together, and the checkpoint builders wrap such a
 * session with balances and market evidence that must agree with it. Variants start from another
 * builder's output and change a few fields, directly or through JSON. A change to a shared
 * constant therefore moves many fixtures at once, including the exact text that damagedCheckpoints
 * searches for.
 */
#include "support/session_fixtures.h"

#include <cstdio>
#include <stdexcept>

namespace nuv::workspace::fixtures {

namespace {

using S = Phase6bTestStage;
using namespace std::chrono;

// Base units in one NUVT, 10^18. The constants below are computed from it at start-up, in the
// order they are written, so it has to stay first.
const BigInt kNuvt("1000000000000000000");
const BigInt kStartA = 1000000 * kNuvt;
const BigInt kStartB = 1000000 * kNuvt;
// One flat fee for every signed stage: 0.01149 NUVT.
const BigInt kFee("11490000000000000");
// After the claim: A got its stake back with a 32.5 NUVT reward and paid eight fees; B lost its NO stake.
const BigInt kFinalA = kStartA + BigInt("32500000000000000000") - 8 * kFee;
// 1,000,000 - 50 - 0.01149 = 999,949.98851 NUVT. The stake is gone and B signs just one
// transaction, the NO stake, so it pays one fee.
const BigInt kFinalB = kStartB - 50 * kNuvt - kFee;

// Makes a hash-shaped string: the tag, then the seed zero-padded to 63 digits, 64 characters after
// "0x". The seed is printed in decimal, whose digits are also hex digits, so 12 with tag 'b' ends
// in "0012". Use a hex letter as the tag and no negative seed, or the text stops being hex.
// Different tags keep a block hash and a transaction hash apart when they share a seed.
std::string hex64(int seed, char tag) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "0x%c%063d", tag, seed);
    return buf;
}

// The two stake stages share one call, since the side is an argument and not part of the name. A
// stage without a case falls back to the plain account read.
const char* callFor(S stage) {
    switch (stage) {
    case S::onboardModel: return "AiPredictions.register_model";
    case S::createPrediction: return "AiPredictions.submit_prediction";
    case S::createOrTokenizeMarket: return "AiPredictions.tokenize_prediction";
    case S::stakeYesFromAccountA:
    case S::stakeNoFromAccountB: return "AiPredictions.stake_on_prediction_outcome_side";
    case S::validateOrClosePrediction: return "AiPredictions.validate_prediction";
    case S::settleMarket: return "AiPredictions.admin_finalize_prediction_outcome";
    case S::claimWinningPayout: return "AiPredictions.claim_prediction_market_payout";
    case S::approveModel: return "AiPredictions.approve_model";
    case S::configureDelegation: return "AiPredictions.set_model_submitter";
    case S::refreshAndVerifyAccounting: return "AiPredictions.prediction_token_market_accounting";
    case S::exportReport: return "Phase6b.export_report";
    default: return "System.account";
    }
}

// passedRecord asks this for signed stages alone. The payout claim has no case of its own and
// takes the default, so a new signed stage with a different event needs a case here.
const char* eventFor(S stage) {
    switch (stage) {
    case S::onboardModel: return "AiPredictions.ModelRegistered";
    case S::createPrediction: return "AiPredictions.PredictionSubmitted";
    case S::createOrTokenizeMarket: return "AiPredictions.PredictionTokenized";
    case S::stakeYesFromAccountA:
    case S::stakeNoFromAccountB: return "AiPredictions.PredictionOutcomeSideStaked";
    case S::validateOrClosePrediction: return "AiPredictions.PredictionValidated";
    case S::settleMarket: return "AiPredictions.PredictionOutcomeFinalized";
    default: return "AiPredictions.PredictionMarketPayoutClaimed";
    }
}

// Turns each prerequisite stage into a passed check whose evidence quotes that stage's time.
// passedRecord completes its records at the same stageTime, so the quoted times match the earlier
// records. A stage without prerequisites still gets one check, so the list is never empty.
std::vector<Phase6bPrerequisiteCheck> checksFor(S stage) {
    const auto& def = Phase6bTestLifecycle::definitionFor(stage);
    if (def.prerequisites.empty()) {
        return {Phase6bPrerequisiteCheck({.name = "Controlled session active", .passed = true, .evidence = kSessionId})};
    }
    std::vector<Phase6bPrerequisiteCheck> checks;
    for (auto p : def.prerequisites) {
        checks.push_back(Phase6bPrerequisiteCheck({.name = std::string(Phase6bTestLifecycle::definitionFor(p).title),
                                                   .passed = true,
                                                   .evidence = "PASS at " + utcIsoText(stageTime(p))}));
    }
    return checks;
}

// The first amount goes to account A and the second to account B; swapping them would still
// compile.
Phase6bBalanceMap balanceMap(const BigInt& a, const BigInt& b) { return {{kAccountA, a}, {kAccountB, b}}; }

// Writes one market as JSON in the shape that Phase6bPersistedMarketEvidence::fromJson reads. What
// differs between the sample markets is passed in, and the rest is fixed here. The outcome and
// dispute arguments are Json values so that a market not yet settled can pass an empty Json().
Json marketJson(const char* tokenId, const char* predictionId, const char* owner, const char* metadata,
                bool locked, const BigInt& yes, const BigInt& no, const char* status, Json proposed, Json final_,
                Json disputeUntil, const BigInt& totalAtFinalization, const char* fees, const char* paid) {
    Json m = Json::object();
    m["tokenId"] = tokenId;
    m["predictionId"] = predictionId;
    m["owner"] = owner;
    m["metadataReference"] = metadata;
    m["createdAt"] = 1;
    m["transferable"] = false;
    m["frozen"] = false;
    m["burned"] = false;
    m["locked"] = locked;
    // Amounts are written as decimal strings because they outgrow 64 bits: 50 NUVT is already 5 *
    // 10^19 base units.
    m["yesTotal"] = yes.str();
    m["noTotal"] = no.str();
    m["settlementStatus"] = status;
    m["proposedOutcome"] = std::move(proposed);
    m["finalOutcome"] = std::move(final_);
    m["disputeUntil"] = std::move(disputeUntil);
    m["totalStakeAtFinalization"] = totalAtFinalization.str();
    m["feesCollected"] = fees;
    m["remaindersCollected"] = "0";
    m["totalPaid"] = paid;
    m["totalRefunded"] = "0";
    m["totalSlashed"] = "0";
    m["provenance"] = "canonicalStorage";
    return m;
}

// Market 2 over the whole session: Yes grows from 50 to 150 NUVT by A's stake of 100, No from 0 to
// 50 by B's. These must equal the totals in market2BeforeStakingJson and market2SettledJson, and
// those in the finished report.
Json totalsJson() {
    Phase6bMarketTotalsObservation totals{
        .yesBeforeBaseUnits = 50 * kNuvt,
        .yesAfterBaseUnits = 150 * kNuvt,
        .noBeforeBaseUnits = 0,
        .noAfterBaseUnits = 50 * kNuvt,
    };
    return totals.toJson();
}

}  // namespace

// Unix seconds for 2025-03-01 10:00:00 UTC. Other fixture times are offsets from it, and
// damagedCheckpoints spells one of them out as text.
SessionTime sessionStart() { return SessionTime(seconds(1740823200)); }

// Stages lie one minute apart in enum order, so createOrTokenizeMarket falls at 10:07:00.
// Inserting or reordering enumerators shifts these times.
SessionTime stageTime(Phase6bTestStage stage) { return sessionStart() + minutes(int(stage) + 1); }

// Ids for the checkpoints that stop before staking; they point at the market in market0Json.
SessionMarket marketForStakeFixture() { return {"0", "0", "0"}; }
// Ids for the settled and claimed checkpoints; the market and prediction must be those of the
// market2 builders and claimPositionJson.
SessionMarket marketForClaimFixture() { return {"1", "2", "2"}; }

// Fills in what every passed stage has, then adds signer, fee, confirmation and receipt if the
// stage is a signed transaction. The lifecycle definition decides which kind it is, so a record
// follows any change made there.
Phase6bStageRecord passedRecord(Phase6bTestStage stage, const SessionMarket& market) {
    const auto& def = Phase6bTestLifecycle::definitionFor(stage);
    const bool live = def.actionKind == Phase6bStageActionKind::signedTransaction;
    const SessionTime at = stageTime(stage);
    // The stage number seeds the block number and both hashes. Stage number 8 gives block 108, a
    // block hash ending in 8 and a transaction hash with the same digits behind another tag.
    const int n = def.number;
    const std::string blockHash = hex64(n, 'b');
    Json evidence = Json::object();
    evidence["tokenId"] = market.marketId;
    evidence["blockNumber"] = 100 + n;
    evidence["blockHash"] = blockHash;
    Phase6bStageRecord::Args args{
        .stage = stage,
        .prerequisiteChecks = checksFor(stage),
        .exactCall = callFor(stage),
        .confirmation = Phase6bActionConfirmation({.confirmed = false, .statement = "Checked read-only chain state."}),
        .chainStateVerification = Phase6bChainStateVerification({.verified = true,
                                                                 .summary = "Canonical storage confirmed the expected post-state.",
                                                                 .evidence = std::move(evidence)}),
        .outcome = Phase6bTestOutcome::pass,
        .isLiveTransaction = live,
        .completedAt = at};
    // A read-only stage ends here with its unconfirmed "read-only" statement; nothing was signed,
    // so there is no signer, fee or receipt to record.
    if (!live) return Phase6bStageRecord(std::move(args));

    // The NO stake is the one stage signed by account B, which is why kFinalB carries a single
    // fee.
    const std::string signer = stage == S::stakeNoFromAccountB ? kAccountB : kAccountA;
    char referenceId[80];
    // The stage number and completion time make the reference differ from stage to stage. The cast
    // makes the tick count match %lld whatever integer type the clock uses.
    std::snprintf(referenceId, sizeof referenceId, "nuv-intent-v1:%016x:%lld", 0x5e551000 + n,
                  static_cast<long long>(at.time_since_epoch().count()));
    args.publicSigner = signer;
    args.feeEstimate = Phase6bFeeEstimate(kFee);
    // Replaces the read-only confirmation set above. Thirty seconds before completion is still
    // after the previous stage, as stages are a minute apart: a stage done at 10:08:00 is
    // confirmed at 10:07:30, after 10:07:00.
    args.confirmation = Phase6bActionConfirmation({.confirmed = true,
                                                   .statement = "I reviewed and confirmed this single live NUV transaction.",
                                                   .confirmedByPublicAddress = signer,
                                                   .confirmedAt = at - seconds(30)});
    // Inclusion and finality name the same block, and it is also the block in the chain evidence
    // above. Change the three together or the record contradicts itself.
    args.receiptReference = Phase6bTransactionReceiptRef({.referenceId = referenceId,
                                                          .transactionHash = hex64(n, 'e'),
                                                          .inclusionBlockNumber = 100 + n,
                                                          .inclusionBlockHash = blockHash,
                                                          .finalizedBlockNumber = 100 + n,
                                                          .finalizedBlockHash = blockHash,
                                                          .dispatchResult = "success",
                                                          .relevantEvents = {eventFor(stage)},
                                                          .finalized = true,
                                                          .succeeded = true});
    args.notes = "Recorded from the reusable finalized transaction service.";
    return Phase6bStageRecord(std::move(args));
}

// Records the first `recorded` stages in lifecycle order and leaves the session unfinished. The
// count is a number of stages and not a stage number to stop before: 7 records through
// createOrTokenizeMarket. A count beyond the lifecycle fails in at().
Phase6bTestSession sessionThrough(std::size_t recorded, const SessionMarket& market) {
    Phase6bTestSession session(
        {.participatingPublicAddresses = {kAccountA, kAccountB}, .sessionId = kSessionId, .startedAt = sessionStart()});
    for (std::size_t i = 0; i < recorded; ++i) {
        session.recordStage(passedRecord(Phase6bTestLifecycle::stages().at(i).stage, market));
    }
    return session;
}

// An open market with stakes on both sides, 200 Yes and 150 No, and no settlement begun.
// checkpointWithPendingStake uses it as both baseline and latest evidence.
Json market0Json() {
    return marketJson("0", "0", kAccountB, "ipfs://bafy-nuv-token-0", false, 200 * kNuvt, 150 * kNuvt, "NotStarted",
                      Json(), Json(), Json(), 0, "0", "0");
}

// Market 2 before A and B stake: the 50 NUVT on Yes is there already, which is why A later holds
// 100 of 150 and not the whole side.
Json market2BeforeStakingJson() {
    return marketJson("2", "2", kMarketOwner, "ipfs://bafy-nuv-token-2", false, 50 * kNuvt, 0, "NotStarted", Json(),
                      Json(), Json(), 0, "0", "0");
}

// Market 2 after settlement but before A's claim. The stake at finalization is 150 + 50 = 200
// NUVT. The fee and payout figures fit a claim on the other 50 NUVT of Yes: its share of the
// losing 50 is 50 * 50 / 150 = 16.666..., the 2.5% fee takes 0.41666..., and 50 + 16.666... -
// 0.41666... = 66.25 is paid.
Json market2SettledJson() {
    return marketJson("2", "2", kMarketOwner, "ipfs://bafy-nuv-token-2", true, 150 * kNuvt, 50 * kNuvt, "Finalized",
                      "Correct", "Correct", 1, 200 * kNuvt, "416666666666666666", "66250000000000000000");
}

// A's Yes position after the claim. Its share of the losing side is 50 * 100 / 150 = 33.333...
// NUVT, and less the 2.5% fee that leaves the 32.5 reward. kFinalA adds the same 32.5, so the two
// must change together.
Json claimPositionJson() {
    Json p = Json::object();
    p["tokenId"] = "2";
    p["predictionId"] = "2";
    p["account"] = kAccountA;
    p["side"] = "Yes";
    p["amount"] = BigInt(100 * kNuvt).str();
    p["stakedAt"] = 1;
    p["updatedAt"] = nullptr;
    p["claimed"] = true;
    p["stakeReturned"] = BigInt(100 * kNuvt).str();
    p["rewardPaid"] = "32500000000000000000";
    p["slashed"] = "0";
    p["provenance"] = "canonicalStorage";
    return p;
}

// Seven stages are recorded and the YES stake comes next. Account A has paid three fees by then
// and B none. No market evidence is held yet, and the save time is 10:07:05, five seconds after
// the last stage.
Phase6bTestSessionCheckpoint checkpointAtStakeYes() {
    const auto market = marketForStakeFixture();
    auto session = sessionThrough(7, market);
    return Phase6bTestSessionCheckpoint({.savedAt = stageTime(S::createOrTokenizeMarket) + seconds(5),
                                         .session = std::move(session),
                                         .startingBalances = balanceMap(kStartA, kStartB),
                                         .latestBalances = balanceMap(kStartA - 3 * kFee, kStartB),
                                         .modelId = market.modelId,
                                         .predictionId = market.predictionId,
                                         .marketId = market.marketId,
                                         .marketTotals = std::nullopt,
                                         .baselineMarket = std::nullopt,
                                         .latestMarket = std::nullopt,
                                         .claimPosition = std::nullopt,
                                         .pendingCalls = {},
                                         .completedReport = std::nullopt});
}

// The same point in the session, but with a 10 NUVT YES stake still pending. Nothing of that stake
// shows in the figures: balances are those of checkpointAtStakeYes, and the totals before and
// after are equal.
Phase6bTestSessionCheckpoint checkpointWithPendingStake() {
    auto args = checkpointAtStakeYes().fields();
    const Json market = market0Json();
    Phase6bMarketTotalsObservation totals{.yesBeforeBaseUnits = 200 * kNuvt,
                                          .yesAfterBaseUnits = 200 * kNuvt,
                                          .noBeforeBaseUnits = 150 * kNuvt,
                                          .noAfterBaseUnits = 150 * kNuvt};
    // The observation passes through JSON to become the persisted type, so the fixture holds what
    // a load from disk would read.
    args.marketTotals = Phase6bPersistedMarketTotals::fromJson(totals.toJson());
    args.baselineMarket = Phase6bPersistedMarketEvidence::fromJson(market);
    args.latestMarket = Phase6bPersistedMarketEvidence::fromJson(market);
    args.pendingCalls = {Phase6bPendingCallEvidence(
        {.arguments = {{"token_id", "0"}, {"side", "Yes"}, {"amount", BigInt(10 * kNuvt).str()}},
         .callName = "stake_on_prediction_outcome_side",
         .callPath = "AiPredictions.stake_on_prediction_outcome_side",
         .feeBaseUnits = kFee,
         .recordId = "nuv-intent-v1:5e55100000000008:1740823680000000",
         .typedConfirmation = std::nullopt})};
    // Moves the save time on to 10:07:35, after the checkpoint it was built from.
    args.savedAt += seconds(30);
    return Phase6bTestSessionCheckpoint(std::move(args));
}

// Twelve stages are recorded, settlement included, and the claim comes next. A is down its 100
// NUVT stake and seven fees, 999,899.91957 NUVT. The claim then adds 100 + 32.5 and costs the
// eighth fee, which gives 1,000,032.40808, the value of kFinalA.
Phase6bTestSessionCheckpoint checkpointAtClaim() {
    const auto market = marketForClaimFixture();
    auto session = sessionThrough(12, market);
    return Phase6bTestSessionCheckpoint(
        {.savedAt = stageTime(S::settleMarket) + seconds(5),
         .session = std::move(session),
         .startingBalances = balanceMap(kStartA, kStartB),
         .latestBalances = balanceMap(kStartA - 100 * kNuvt - 7 * kFee, kStartB - 50 * kNuvt - kFee),
         .modelId = market.modelId,
         .predictionId = market.predictionId,
         .marketId = market.marketId,
         .marketTotals = Phase6bPersistedMarketTotals::fromJson(totalsJson()),
         .baselineMarket = Phase6bPersistedMarketEvidence::fromJson(market2BeforeStakingJson()),
         .latestMarket = Phase6bPersistedMarketEvidence::fromJson(market2SettledJson()),
         .claimPosition = std::nullopt,
         .pendingCalls = {},
         .completedReport = std::nullopt});
}

// One stage earlier than checkpointAtClaim: session and save time go back to the validation stage.
// Balances, totals and market evidence stay as that builder set them.
Phase6bTestSessionCheckpoint checkpointAtSettle() {
    auto args = checkpointAtClaim().fields();
    args.session = sessionThrough(11, marketForClaimFixture());
    args.savedAt = stageTime(S::validateOrClosePrediction) + seconds(5);
    return Phase6bTestSessionCheckpoint(std::move(args));
}

// The session stops on a failed seventh stage: six passed records, then the tokenize record with
// its result turned to FAIL. Save time, balances and ids are those of checkpointAtStakeYes.
Phase6bTestSessionCheckpoint checkpointAfterFailedTokenize() {
    auto args = checkpointAtStakeYes().fields();
    Phase6bTestSession session = sessionThrough(6, marketForStakeFixture());
    // The record is edited as JSON because passedRecord has no way to make a failed one. Only the
    // result changes; all other fields stay as they were written.
    Json tokenize = passedRecord(S::createOrTokenizeMarket, marketForStakeFixture()).toJson();
    tokenize["result"] = "FAIL";
    session.recordStage(Phase6bStageRecord::fromJson(tokenize));
    args.session = std::move(session);
    return Phase6bTestSessionCheckpoint(std::move(args));
}

// The session must be finished, since its end time is dereferenced without a test. Stages,
// addresses and times come from the session, while balances, totals and fees are constants that
// must agree with finishedCheckpointFor.
Phase6bTestReport::Args finishedReportArgs(const Phase6bTestSession& session) {
    const auto market = marketForClaimFixture();
    return {.walletAppVersion = "0.1.0",
            .platform = "linux",
            .endpoint = "wss://127.0.0.1:9944/",
            .genesisHash = kGenesisHash,
            .runtimeSpecName = "nuv",
            .runtimeSpecVersion = 9,
            .transactionVersion = 1,
            .metadataVersion = 14,
            .metadataFingerprint = "0x17b0181402d259be14b5d177a59484110c52401b1fcded4c8990a4f5c75dc1cb",
            .runtimeWasmHash = "0x97367fca29c79343512f7f401261109d1ce51eb7aaabf169d0168fff2cf88d79",
            .aiStorageVersion = 3,
            .aiPalletIndex = 12,
            .testSessionId = session.testSessionId(),
            .startTimestamp = session.startedAt(),
            .endTimestamp = *session.endedAt(),
            .participatingPublicAddresses = session.participatingPublicAddresses(),
            .modelId = market.modelId,
            .predictionId = market.predictionId,
            .marketId = market.marketId,
            .stages = session.records(),
            .balancesBeforeAfter = {Phase6bBalanceObservation(kAccountA, kStartA, kFinalA, "NUVT"),
                                    Phase6bBalanceObservation(kAccountB, kStartB, kFinalB, "NUVT")},
            .yesNoTotalsBeforeAfter =
                Phase6bMarketTotalsObservation{50 * kNuvt, 150 * kNuvt, 0, 50 * kNuvt, "NUVT"},
            .treasuryAndFeeObservations = {Phase6bTreasuryFeeObservation(
                "Market fees", "0", "416666666666666666", "250 bps of the losing side's reward")},
            .settlementResult = "Finalized",
            .claimResult = "Claimed",
            .postStateVerification = "All recorded stages have canonical/local export verification.",
            .warnings = {},
            .additionalEvidence = Json::object()};
}

// Records every lifecycle stage and lets the caller alter each record's JSON on the way. The
// callback runs once per stage, in order, so a test after one stage has to pick it out itself. It
// must not be an empty function, and what it leaves behind has to be readable by fromJson.
Phase6bTestSession finishedSessionWith(const std::function<void(Json& record)>& edit) {
    Phase6bTestSession session(
        {.participatingPublicAddresses = {kAccountA, kAccountB}, .sessionId = kSessionId, .startedAt = sessionStart()});
    for (const auto& row : Phase6bTestLifecycle::stages()) {
        Json json = passedRecord(row.stage, marketForClaimFixture()).toJson();
        edit(json);
        session.recordStage(Phase6bStageRecord::fromJson(json));
    }
    // Sets the end at the export stage's time; finishedReportArgs and finishedCheckpointFor both
    // read it back.
    session.finish(stageTime(S::exportReport));
    return session;
}

// Wraps a finished session with its report and the final balances. The report is built from the
// same session and stored as a snapshot of its JSON, so edits made through finishedSessionWith
// show up in both places. It needs a finished session too.
Phase6bTestSessionCheckpoint finishedCheckpointFor(const Phase6bTestSession& session) {
    const auto market = marketForClaimFixture();
    const Phase6bTestReport report(finishedReportArgs(session));
    return Phase6bTestSessionCheckpoint(
        {.savedAt = *session.endedAt(),
         .session = session,
         .startingBalances = balanceMap(kStartA, kStartB),
         .latestBalances = balanceMap(kFinalA, kFinalB),
         .modelId = market.modelId,
         .predictionId = market.predictionId,
         .marketId = market.marketId,
         .marketTotals = Phase6bPersistedMarketTotals::fromJson(totalsJson()),
         .baselineMarket = Phase6bPersistedMarketEvidence::fromJson(market2BeforeStakingJson()),
         .latestMarket = Phase6bPersistedMarketEvidence::fromJson(market2SettledJson()),
         .claimPosition = Phase6bPersistedPositionEvidence::fromJson(claimPositionJson()),
         .pendingCalls = {},
         .completedReport = Phase6bCompletedReportSnapshot::fromJson(report.toJson())});
}

Phase6bTestSessionCheckpoint finishedCheckpoint() {
    // An edit that does nothing leaves every stage passed.
    return finishedCheckpointFor(finishedSessionWith([](Json&) {}));
}

// Walks a record through its states one by one up to the state that the call asks for, adding at
// each step the data known by then. There are three ways out: still signing, sent without a known
// result, and finalized.
predictions::TransactionLifecycleRecord sessionCallRecord(const SessionCall& call, SessionTime createdAt) {
    using namespace predictions;
    using State = TransactionLifecycleState;
    const TransactionIntent intent("AiPredictions", call.call, call.arguments, call.signer);
    auto record = TransactionLifecycleRecord::preparing(intent, createdAt, call.requiresPostState)
                      .transitionTo(State::awaitingAuthentication)
                      .transitionTo(State::signing);
    // A call still being signed has no hash or submission time yet, so it stops before those are
    // filled in.
    if (call.state == State::signing) return record;
    TransactionLifecycleRecord::Changes submitting;
    submitting.genesisHash = kGenesisHash;
    submitting.mortalityReferenceBlock = BigInt(1000);
    submitting.mortalityPeriod = 64;
    submitting.txHash = "0x" + std::string(64, 'e');
    submitting.submittedAt = createdAt + seconds(1);
    record = record.transitionTo(State::submitting, submitting);
    // An undispatched call never gets a block or a dispatch result. It ends as unknown, or goes on
    // from there to failed if that was asked for; any other requested state also ends as unknown.
    // A call asked to be unknown leaves here even when it is marked dispatched.
    if (call.state == State::unknownNeedsVerification || !call.dispatched) {
        record = record.transitionTo(State::unknownNeedsVerification);
        return call.state == State::failed ? record.transitionTo(State::failed) : record;
    }
    // Block 1001 directly follows the mortality reference block 1000, so it lies within the period
    // of 64. It serves as both the inclusion and the finality block.
    const BlockReference block{BigInt(1001), hex64(1001, 'b')};
    TransactionLifecycleRecord::Changes finality;
    finality.inclusionBlock = block;
    finality.finalityBlock = block;
    // Here failed means that the chain ran the call and refused it, unlike the undispatched
    // failure above, which has no dispatch result.
    finality.dispatchResult =
        call.state == State::failed
            ? TransactionDispatchResult(DispatchResultStatus::failure, RuntimeDispatchError{"BadOrigin", {}, {}}, {})
            : TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, std::nullopt);
    finality.relevantEvents = call.events;
    record = record.transitionTo(State::submitted).transitionTo(State::finalized, finality);
    TransactionLifecycleRecord::Changes done;
    Json details = Json::object();
    details["call"] = "AiPredictions." + call.call;
    // With notRun no verification is attached at all, so the record shows that none took place.
    if (call.postState != PostStateVerificationStatus::notRun) {
        done.postStateVerification = PostStateVerification(call.postState, createdAt + seconds(30), details);
    }
    return record.transitionTo(call.state, done);
}

// Each entry is the valid checkpoint text with one piece of damage, paired with the exact error
// expected for it. Rewording a message in the decoder means changing it here as well.
std::vector<DamagedCheckpoint> damagedCheckpoints() {
    const std::string text = checkpointAtStakeYes().encode();
    // Replaces the first match only. A missing pattern throws, because otherwise the case would
    // hand out undamaged text and test nothing.
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string out = text;
        const auto at = out.find(from);
        if (at == std::string::npos) throw std::logic_error("no " + from + " in the checkpoint");
        return out.replace(at, from.size(), to);
    };
    const std::string json = "FormatException: Invalid session checkpoint JSON: ";
    // The save time of checkpointAtStakeYes as encoded: start 10:00, plus seven minutes, plus five
    // seconds. If any of these change, this text must follow.
    const std::string savedAt = R"("savedAt":"2025-03-01T10:07:05.000Z")";
    // `problem` selects between two messages. Text that ends in a capital Z but is malformed gets
    // "valid "; text without that Z, such as one with an offset, gets the empty string.
    auto time = [&](const std::string& what, const std::string& value, const std::string& problem) {
        return DamagedCheckpoint{what, changed(savedAt, R"("savedAt":")" + value + "\""),
                                 "FormatException: savedAt must be a " + problem + "UTC ISO-8601 string."};
    };
    // The text up to account A's starting balance, which must be the first key in the object. The
    // case below puts in a "5" for A and then A's key again, so the old value follows the second
    // key.
    const std::string balances = std::string(R"("starting":{")") + kAccountA + R"(":")";
    // The time cases show how narrow the accepted form is: with no microseconds to write, it wants
    // exactly three fraction digits, so ".00" and ".000000" are both refused. Well-shaped text can
    // fail too, as with 30 February or second 60.
    return {
        {"a schema version of 1e999", changed(R"("schemaVersion":1,)", R"("schemaVersion":1e999,)"),
         json + "the number 1e999 is out of range."},
        {"a byte-order mark", "\xEF\xBB\xBF" + text, json + "a UTF-8 byte-order mark precedes the JSON text."},
        {"a top-level key twice", changed(R"({"schemaVersion":1,)", R"({"schemaVersion":1,"schemaVersion":1,)"),
         json + R"(the key "schemaVersion" appears twice in one object.)"},
        {"a balance twice", changed(balances, std::string(R"("starting":{")") + kAccountA + R"(":"5",")" + kAccountA + R"(":")"),
         json + R"(the key ")" + kAccountA + R"(" appears twice in one object.)"},
        time("a date alone", "2025-03-01Z", "valid "),
        time("a space for T", "2025-03-01 10:07:05.000Z", "valid "),
        time("no seconds", "2025-03-01T10:07Z", "valid "),
        time("a comma fraction", "2025-03-01T10:07:05,000Z", "valid "),
        time("no fraction", "2025-03-01T10:07:05Z", "valid "),
        time("two fraction digits", "2025-03-01T10:07:05.00Z", "valid "),
        time("zero microseconds written", "2025-03-01T10:07:05.000000Z", "valid "),
        time("no colons", "2025-03-01T100705.000Z", "valid "),
        time("a lower-case z", "2025-03-01T10:07:05.000z", ""),
        time("an offset", "2025-03-01T10:07:05.000+00:00", ""),
        time("a sign before the year", "+2025-03-01T10:07:05.000Z", "valid "),
        time("a leap second", "2025-03-01T23:59:60.000Z", "valid "),
        time("the 30th of February", "2025-02-30T10:07:05.000Z", "valid "),
    };
}

}  // namespace nuv::workspace::fixtures
