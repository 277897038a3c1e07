/*
 * Pins the validation rules, exact error texts and JSON form of a stage record and of the fee
 * estimate, confirmation and receipt nested in it, plus the check on a single live call. Refusals
 * go through failure(), which turns an exception into text, so a change of exception kind, wording
 * or rule order breaks a test. Argument sets build on each other: receiptArgs() feeds liveArgs(),
 * which readOnlyArgs() strips down, so an edit to a lower one reaches the tests above it. Table
 * cases start from a fresh valid baseline and spoil it, often in two places at once to show which
 * rule answers first.
 */
#include "session_test_util.h"
#include "support/session_fixtures.h"
#include "workspace/stage_record.h"

#include <gtest/gtest.h>

#include <functional>

namespace stage_record_test {

namespace {

using namespace nuv::workspace;
using nuv::workspace::testing::failure;
using S = Phase6bTestStage;
using O = Phase6bTestOutcome;

// The prefix plus 64 hex digits encodes 32 bytes, the length the receipt demands. The same value
// serves as transaction, inclusion and finality hash.
const std::string kHash = "0x" + std::string(64, 'c');
// Needs a function call, so it is set during start-up; it is read only inside function bodies,
// which run later.
const SessionTime kAt = fixtures::sessionStart();

TEST(FeeEstimateTest, DisplayAndChecks) {
    // One whole token at 18 decimals. The 2.5 case multiplies by 25 before dividing by 10: the
    // product, 25 * 10^18, exceeds a 64-bit integer, and dividing 25 by 10 first would truncate to
    // 2.
    const BigInt unit("1000000000000000000");
    struct Case {
        BigInt units;
        std::int64_t decimals;
        const char* display;
    };
    // Trailing zeros of the fraction are dropped, and so is the point when nothing follows it:
    // 1500000000000000 at 18 decimals is 0.001500000000000000 and prints as 0.0015. Zeros of the
    // whole part stay, so 120 at 0 decimals prints 120, not 12.
    const Case cases[] = {
        {0, 18, "0 NUVT"},
        {1, 18, "0.000000000000000001 NUVT"},
        {BigInt("1500000000000000"), 18, "0.0015 NUVT"},
        {unit, 18, "1 NUVT"},
        {BigInt(25) * unit / 10, 18, "2.5 NUVT"},
        {123, 2, "1.23 NUVT"},
        {120, 0, "120 NUVT"},
    };
    for (const auto& c : cases) EXPECT_EQ(Phase6bFeeEstimate(c.units, "NUVT", c.decimals).display(), c.display);

    // All three arguments are bad here and the units are reported; with the units corrected, the
    // next line shows that decimals are checked before the symbol.
    EXPECT_EQ(failure([] { Phase6bFeeEstimate(-1, " ", 31); }), "Invalid argument (baseUnits): Must not be negative: -1");
    EXPECT_EQ(failure([] { Phase6bFeeEstimate(1, " ", 31); }), "RangeError (decimals): Not in inclusive range 0..30: 31");
    EXPECT_EQ(failure([] { Phase6bFeeEstimate(1, "NUVT", -1); }), "RangeError (decimals): Not in inclusive range 0..30: -1");
    // 30 is the inclusive upper bound, so this passes the decimals check and reaches the symbol. A
    // lone space counts as empty, yet the message quotes it unchanged.
    EXPECT_EQ(failure([] { Phase6bFeeEstimate(1, " ", 30); }), R"(Invalid argument (tokenSymbol): Must not be empty: " ")");

    // Leaving out symbol and decimals gives NUVT and 18. The dump also fixes the key order and
    // shows base units written as a string, not a number.
    Json json = Phase6bFeeEstimate(BigInt("1500000000000000")).toJson();
    EXPECT_EQ(json.dump(), R"({"baseUnits":"1500000000000000","tokenSymbol":"NUVT","decimals":18,"display":"0.0015 NUVT"})");
    // The display text is stored although it follows from the other fields, so the reader compares
    // the two: these units give 0.0015, and 0.0016 is refused.
    json["display"] = "0.0016 NUVT";
    EXPECT_EQ(failure([&] { Phase6bFeeEstimate::fromJson(json); }), "FormatException: Persisted fee display is inconsistent.");
}

TEST(ActionConfirmationTest, ConfirmedNeedsTimeAndSigner) {
    using A = Phase6bActionConfirmation::Args;
    // Time and signer are missing as well, so this also shows that the statement is checked first.
    EXPECT_EQ(failure([] { Phase6bActionConfirmation(A{.confirmed = true, .statement = ""}); }),
              R"(Invalid argument (statement): Must not be empty: "")");
    EXPECT_EQ(failure([] { Phase6bActionConfirmation(A{.confirmed = true, .statement = "s", .confirmedByPublicAddress = "A"}); }),
              "Invalid argument(s): A confirmed action must include confirmedAt.");
    // A blank address counts as no signer, even with the time present.
    EXPECT_EQ(failure([] { Phase6bActionConfirmation(A{.confirmed = true, .statement = "s", .confirmedByPublicAddress = " ", .confirmedAt = kAt}); }),
              "Invalid argument(s): A confirmed action must identify the public signer address.");
    // An unconfirmed action needs neither time nor signer; readOnlyArgs() depends on this.
    EXPECT_EQ(failure([] { Phase6bActionConfirmation(A{.confirmed = false, .statement = "s"}); }), "no failure");
}

// A receipt that passes every check, with finality in the same block as inclusion. The spaces
// around the dispatch result are deliberate: they let the test below see that the text is trimmed.
Phase6bTransactionReceiptRef::Args receiptArgs() {
    return {.referenceId = "nuv-intent-v1:0123456789abcdef:1",
            .transactionHash = kHash,
            .inclusionBlockNumber = 100,
            .inclusionBlockHash = kHash,
            .finalizedBlockNumber = 100,
            .finalizedBlockHash = kHash,
            .dispatchResult = " System.ExtrinsicSuccess ",
            .relevantEvents = {"AiPredictions.PredictionOutcomeSideStaked"},
            .finalized = true,
            .succeeded = true};
}

TEST(ReceiptRefTest, ChecksInOrder) {
    using Edit = std::function<void(Phase6bTransactionReceiptRef::Args&)>;
    struct Case {
        const char* what;
        Edit edit;
        const char* printed;
    };
    // Two rows carry two faults to fix the order: a blank reference wins over a blank hash, and
    // inclusion block -1 wins over finality block -2. A finality block of -2 is also below
    // inclusion block 100, but the range error comes before the comparison. Number and hash must
    // be present or absent together, which is why some rows reset one of them and others both.
    const Case cases[] = {
        {"valid, finality equal to inclusion", [](auto&) {}, "no failure"},
        {"blank reference and hash", [](auto& a) { a.referenceId = " "; a.transactionHash = ""; },
         R"(Invalid argument (referenceId): Must not be empty: " ")"},
        {"upper-case 0X", [](auto& a) { a.transactionHash = "0X" + std::string(64, 'c'); },
         R"(Invalid argument (transactionHash): Must be a 32-byte 0x-prefixed hexadecimal hash: "0Xcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc")"},
        {"63 digits", [](auto& a) { a.transactionHash = "0x" + std::string(63, 'c'); },
         R"(Invalid argument (transactionHash): Must be a 32-byte 0x-prefixed hexadecimal hash: "0xccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc")"},
        {"upper-case digits", [](auto& a) { a.transactionHash = "0x" + std::string(64, 'C'); }, "no failure"},
        {"negative inclusion", [](auto& a) { a.inclusionBlockNumber = -1; a.finalizedBlockNumber = -2; },
         "Invalid argument (inclusionBlockNumber): -1"},
        {"negative finality", [](auto& a) { a.finalizedBlockNumber = -2; }, "Invalid argument (finalizedBlockNumber): -2"},
        {"inclusion number only", [](auto& a) { a.inclusionBlockHash.reset(); },
         "Invalid argument(s): Inclusion evidence must include both block number and hash."},
        {"bad inclusion hash", [](auto& a) { a.inclusionBlockHash = "0x1"; },
         R"(Invalid argument (inclusionBlockHash): Must be a 32-byte 0x-prefixed hexadecimal hash: "0x1")"},
        {"finality hash only", [](auto& a) { a.finalizedBlockNumber.reset(); },
         "Invalid argument(s): Finality evidence must include both block number and hash."},
        {"finalized flag without evidence", [](auto& a) { a.finalizedBlockNumber.reset(); a.finalizedBlockHash.reset(); },
         "Invalid argument(s): The finalized flag must exactly match the finality evidence."},
        {"finality without inclusion", [](auto& a) { a.inclusionBlockNumber.reset(); a.inclusionBlockHash.reset(); },
         "Invalid argument(s): A finalized receipt must include canonical inclusion evidence."},
        {"finality before inclusion", [](auto& a) { a.finalizedBlockNumber = 99; },
         "Invalid argument(s): The finality block cannot precede the inclusion block."},
        {"unknown dispatch", [](auto& a) { a.dispatchResult = "ok"; },
         R"(Invalid argument (dispatchResult): Must identify a successful or failed dispatch: "ok")"},
        {"flag contradicts", [](auto& a) { a.dispatchResult = "failed"; },
         "Invalid argument(s): The succeeded flag contradicts the dispatch result."},
        {"success without finality",
         [](auto& a) { a.finalized = false; a.finalizedBlockNumber.reset(); a.finalizedBlockHash.reset(); },
         "Invalid argument(s): A successful receipt requires canonical finality evidence."},
        {"unfinalized failure is valid",
         [](auto& a) {
             // A failed dispatch may be recorded with inclusion evidence alone; only success
             // demands finality.
             a.finalized = false; a.succeeded = false; a.dispatchResult = "System.ExtrinsicFailed";
             // Both halves go, along with the finalized flag above; keeping any one of the three
             // would trip the pairing or flag rule instead.
             a.finalizedBlockNumber.reset(); a.finalizedBlockHash.reset();
         },
         "no failure"},
    };
    for (const auto& c : cases) {
        auto args = receiptArgs();
        c.edit(args);
        // The braces matter: with parentheses the statement would declare a new variable named
        // args instead of building a receipt from the edited arguments.
        EXPECT_EQ(failure([&] { Phase6bTransactionReceiptRef{args}; }), c.printed) << c.what;
    }
    const Phase6bTransactionReceiptRef receipt(receiptArgs());
    EXPECT_EQ(receipt.dispatchResult(), "System.ExtrinsicSuccess");
    // Compared as JSON, so a field lost or altered by the reader shows up in the second
    // serialization.
    EXPECT_EQ(Phase6bTransactionReceiptRef::fromJson(receipt.toJson()).toJson(), receipt.toJson());
}

TEST(SingleLiveCallTest, OneExactCallPerConfirmation) {
    using detail::validateSingleLiveCall;
    // Shared by the three batch rows, whose spelling differs in case, spacing and separator but
    // must give the same refusal.
    const std::string batch = "Phase6bBatchAutomationException: Utility batch calls are forbidden in controlled live test sessions.";
    struct Case {
        const char* path;
        std::int64_t count;
        std::string printed;
    };
    // Both "." and "::" are accepted as separators. The batch rule comes before the path-shape
    // rule: "utility . batch_all" has spaces, which get "AiPredictions. claim" refused as
    // malformed, yet it is reported as a batch call. The row with "(7)" needs the x delimiter
    // because its text contains a closing parenthesis followed by a quote, which would end a plain
    // raw string early.
    const Case cases[] = {
        {"AiPredictions.stake_on_prediction_outcome_side", 1, "no failure"},
        {"AiPredictions::claim_prediction_market_payout", 1, "no failure"},
        {"AiPredictions.stake_on_prediction_outcome_side", 2,
         "Phase6bBatchAutomationException: Each confirmation must authorize exactly one live transaction."},
        {"Utility.Batch", 1, batch},
        {"utility . batch_all", 1, batch},
        {"Utility::force_batch", 1, batch},
        {"AiPredictions.claim_prediction_market_payout(7)", 1,
         R"x(Invalid argument (exactCall): Use one exact pallet.call path without encoded arguments: "AiPredictions.claim_prediction_market_payout(7)")x"},
        {"claim_prediction_market_payout", 1,
         R"(Invalid argument (exactCall): Use one exact pallet.call path without encoded arguments: "claim_prediction_market_payout")"},
        {"AiPredictions. claim", 1,
         R"(Invalid argument (exactCall): Use one exact pallet.call path without encoded arguments: "AiPredictions. claim")"},
        {"AiPredictions.", 1,
         R"(Invalid argument (exactCall): Use one exact pallet.call path without encoded arguments: "AiPredictions.")"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { validateSingleLiveCall(c.path, c.count); }), c.printed) << c.path;
}

// A live PASS record of the stage, to be edited per case.
Phase6bStageRecord::Args liveArgs(S stage) {
    // Used both as the record's signer and as the confirming address, because a live record
    // requires the two to match.
    const std::string signer = fixtures::kAccountA;
    // The count is left unset so that the record derives it, and the call is padded to test
    // trimming. The result is valid only for stages that may submit a transaction; the refresh and
    // export stages refuse it.
    return {.stage = stage,
            .prerequisiteChecks = {Phase6bPrerequisiteCheck({.name = "Previous", .passed = true, .evidence = "PASS"})},
            .exactCall = " AiPredictions.register_model ",
            .publicSigner = signer,
            .feeEstimate = Phase6bFeeEstimate(BigInt(5)),
            .confirmation = Phase6bActionConfirmation(
                {.confirmed = true, .statement = "Confirmed.", .confirmedByPublicAddress = signer, .confirmedAt = kAt}),
            .receiptReference = Phase6bTransactionReceiptRef(receiptArgs()),
            .chainStateVerification = Phase6bChainStateVerification({.verified = true, .summary = "Confirmed."}),
            .outcome = O::pass,
            .notes = "",
            .warnings = {},
            .isLiveTransaction = true,
            .transactionCount = std::nullopt,
            .completedAt = kAt};
}

// The same record without a transaction: signer, fee and receipt are removed and the confirmation
// is replaced by an unconfirmed one. The outcome stays PASS, so the constructor still refuses it
// for a stage that must have a transaction, such as onboardModel.
Phase6bStageRecord::Args readOnlyArgs(S stage) {
    auto args = liveArgs(stage);
    args.isLiveTransaction = false;
    args.publicSigner.reset();
    args.feeEstimate.reset();
    args.receiptReference.reset();
    args.confirmation = Phase6bActionConfirmation({.confirmed = false, .statement = "Read only."});
    return args;
}

TEST(StageRecordTest, ConstructionRulesInOrder) {
    using Args = Phase6bStageRecord::Args;
    using Edit = std::function<void(Args&)>;
    struct Case {
        const char* what;
        // Chooses the live or the read-only baseline for the row; the loop calls it with the row's
        // stage before applying the edit.
        Args (*base)(S);
        S stage;
        Edit edit;
        const char* printed;
    };
    // Result text and flag change together, since a receipt whose flag contradicts its dispatch
    // result cannot be built. Finality evidence stays, so the receipt itself is valid and only the
    // stage's PASS rule can object.
    const auto failedReceipt = [] {
        auto r = receiptArgs();
        r.dispatchResult = "failure";
        r.succeeded = false;
        return Phase6bTransactionReceiptRef(r);
    };
    // Rows with two faults fix the order: call, prerequisite checks, count, signer, fee, then
    // receipt. A signer of two spaces counts as missing, but one trailing space after the right
    // address is a mismatch, so addresses are compared without trimming. Rules tied to the stage
    // come later: a live export without a fee is reported for the fee. The last rows show that
    // approveModel may pass without a transaction, and that a FAIL outcome lifts the demand for a
    // transaction or a successful receipt.
    const Case cases[] = {
        {"blank call", liveArgs, S::onboardModel, [](Args& a) { a.exactCall = ""; a.prerequisiteChecks.clear(); },
         R"(Invalid argument (exactCall): Must not be empty: "")"},
        {"no checks", liveArgs, S::onboardModel, [](Args& a) { a.prerequisiteChecks.clear(); a.publicSigner.reset(); },
         "Invalid argument(s): Every stage must record at least one prerequisite check."},
        {"count 2", liveArgs, S::onboardModel, [](Args& a) { a.transactionCount = 2; a.publicSigner.reset(); },
         "Phase6bBatchAutomationException: Each confirmation must authorize exactly one live transaction."},
        {"no signer", liveArgs, S::onboardModel, [](Args& a) { a.publicSigner = "  "; a.feeEstimate.reset(); },
         "Invalid argument(s): A live transaction requires a public signer."},
        {"no fee", liveArgs, S::onboardModel, [](Args& a) { a.feeEstimate.reset(); a.receiptReference.reset(); },
         "Invalid argument(s): A live transaction requires a fee estimate."},
        {"not confirmed", liveArgs, S::onboardModel,
         [](Args& a) { a.confirmation = Phase6bActionConfirmation({.confirmed = false, .statement = "No."}); },
         "Invalid argument(s): A live transaction requires its own explicit confirmation."},
        {"other confirming address", liveArgs, S::onboardModel, [](Args& a) { a.publicSigner = std::string(fixtures::kAccountA) + " "; },
         "Invalid argument(s): The confirming public address must match the selected signer."},
        {"no receipt", liveArgs, S::onboardModel, [](Args& a) { a.receiptReference.reset(); },
         "Invalid argument(s): A submitted live transaction requires a receipt."},
        {"live read-only stage", liveArgs, S::refreshAndVerifyAccounting, [](Args&) {},
         "Invalid argument(s): Refresh and verify accounting must not submit a live transaction."},
        {"live export stage", liveArgs, S::exportReport, [](Args&) {},
         "Invalid argument(s): Export report must not submit a live transaction."},
        {"live read-only stage breaking an earlier rule", liveArgs, S::exportReport, [](Args& a) { a.feeEstimate.reset(); },
         "Invalid argument(s): A live transaction requires a fee estimate."},
        {"read-only with count 1", readOnlyArgs, S::refreshAndVerifyAccounting, [](Args& a) { a.transactionCount = 1; },
         "Invalid argument (transactionCount): A non-transaction stage must record zero transactions.: 1"},
        {"failed prerequisite", liveArgs, S::onboardModel,
         [](Args& a) { a.prerequisiteChecks.push_back(Phase6bPrerequisiteCheck({.name = "n", .passed = false, .evidence = "e"})); },
         "Invalid argument(s): A PASS stage cannot have a failed prerequisite."},
        {"unverified chain state", liveArgs, S::onboardModel,
         [](Args& a) { a.chainStateVerification = Phase6bChainStateVerification({.verified = false, .summary = "No."}); },
         "Invalid argument(s): A PASS stage requires successful chain-state verification."},
        {"signed stage without transaction", readOnlyArgs, S::onboardModel, [](Args&) {},
         "Invalid argument(s): Onboard or register model requires one separately confirmed transaction."},
        {"failed receipt", liveArgs, S::onboardModel, [&](Args& a) { a.receiptReference = failedReceipt(); },
         "Invalid argument(s): A PASS transaction stage requires a finalized successful receipt."},
        {"conditional stage passes without transaction", readOnlyArgs, S::approveModel, [](Args&) {}, "no failure"},
        {"FAIL of a signed stage without transaction", readOnlyArgs, S::onboardModel, [](Args& a) { a.outcome = O::fail; },
         "no failure"},
        {"FAIL with a failed receipt", liveArgs, S::onboardModel,
         [&](Args& a) { a.outcome = O::fail; a.receiptReference = failedReceipt(); }, "no failure"},
    };
    for (const auto& c : cases) {
        auto args = c.base(c.stage);
        c.edit(args);
        // Braces again, so that this builds a record from args rather than declaring a variable of
        // that name.
        EXPECT_EQ(failure([&] { Phase6bStageRecord{args}; }), c.printed) << c.what;
    }
    const Phase6bStageRecord live(liveArgs(S::onboardModel));
    EXPECT_EQ(live.exactCall(), "AiPredictions.register_model");
    // The unset count becomes 1 for a live record and 0 for a read-only one.
    EXPECT_EQ(live.transactionCount(), 1);
    EXPECT_EQ(Phase6bStageRecord(readOnlyArgs(S::approveModel)).transactionCount(), 0);
}

TEST(StageRecordTest, JsonRoundTripAndReaderRefusals) {
    auto args = liveArgs(S::settleMarket);
    // Unlike the call path, notes keep their surrounding spaces, through construction and through
    // JSON.
    args.notes = "  kept as written  ";
    args.warnings = {"Fee estimate was unavailable."};
    const Phase6bStageRecord record(args);
    const Json json = record.toJson();
    // Number and title are both stored beside the stage name, and the reader checks them against
    // it; the edited cases below rely on that redundancy.
    EXPECT_EQ(json["stageNumber"], 12);
    EXPECT_EQ(json["stageTitle"], "Settle market");
    // Comparing the dumped text also catches a change in key order or number format.
    EXPECT_EQ(Phase6bStageRecord::fromJson(json).toJson().dump(), json.dump());
    EXPECT_EQ(Phase6bStageRecord::fromJson(json).notes(), "  kept as written  ");

    struct Case {
        const char* what;
        const char* key;
        Json value;
        const char* message;
    };
    // The reader is strict about types and spelling. 12.0 is refused although it equals 12, a null
    // does not pass for empty notes, and "Settle Market" fails on one capital letter. Number 11 is
    // a proper integer but disagrees with the stored stage and title. In the last row the shape of
    // the evidence is fine and the key "seed" alone causes the refusal.
    const Case cases[] = {
        {"title case", "stageTitle", "Settle Market", "Persisted stage number/title does not match the lifecycle."},
        {"number", "stageNumber", 11, "Persisted stage number/title does not match the lifecycle."},
        {"real number", "stageNumber", 12.0, "stageNumber must be an integer."},
        {"stage name case", "stage", "SettleMarket", "Unknown stage: SettleMarket."},
        {"outcome label", "result", "pass", "Unknown test outcome: pass."},
        {"notes type", "notes", Json(), "notes must be a string."},
        {"time without Z", "completedAt", "2025-03-01T10:00:00.000", "completedAt must be a UTC ISO-8601 string."},
        {"count as text", "transactionCount", "1", "transactionCount must be an integer."},
        {"checks not a list", "prerequisiteChecks", Json::object(), "prerequisiteChecks must be a JSON array."},
        {"fee as number", "feeEstimate", 5, "fee estimate must be a JSON object."},
        {"evidence with a secret", "chainStateVerification",
         Json::parse(R"({"verified":true,"summary":"s","evidence":{"seed":"x"}})"),
         "evidence.seed is forbidden in public session evidence."},
    };
    for (const auto& c : cases) {
        // Each row edits its own copy, so one broken field cannot hide the next.
        Json edited = json;
        edited[c.key] = c.value;
        EXPECT_EQ(failure([&] { Phase6bStageRecord::fromJson(edited); }), std::string("FormatException: ") + c.message)
            << c.what;
    }
    // A missing key is reported by the shape check, with a different message from the null value
    // above.
    Json missingNotes = json;
    missingNotes.erase("notes");
    EXPECT_EQ(failure([&] { Phase6bStageRecord::fromJson(missingNotes); }),
              "FormatException: stage record has an invalid shape (missing: notes, unknown: ).");
    // Stored data passes the constructor's rules too.
    Json forged = json;
    // The dispatch text still says success, so the flipped flag contradicts it. The error is the
    // constructor's "Invalid argument(s)", not the reader's FormatException.
    forged["receiptReference"]["succeeded"] = false;
    EXPECT_EQ(failure([&] { Phase6bStageRecord::fromJson(forged); }),
              "Invalid argument(s): The succeeded flag contradicts the dispatch result.");
    // Padding around the call and the title is tolerated on reading, although the title's letter
    // case is not. The call also differs from the one stored before, and the same stage accepts
    // both.
    Json padded = json;
    padded["exactCall"] = "  AiPredictions.admin_finalize_prediction_outcome ";
    padded["stageTitle"] = " Settle market ";
    EXPECT_EQ(Phase6bStageRecord::fromJson(padded).exactCall(), "AiPredictions.admin_finalize_prediction_outcome");
}

}  // namespace

}  // namespace stage_record_test
