/*
 * Exercises the saved form of a test session by taking known-good fixtures, changing one thing at
 * a time and comparing the exact text of the resulting refusal. Checkpoint rules are reached by
 * two routes: through the constructor with edited `Args`, where cross-field rules apply, and
 * through `decode` with edited JSON, where shape, type and text rules come first. Pending calls
 * and completed reports get tables of their own, because both can be built apart from a
 * checkpoint. Accepted input is checked by encoding it again, so a round trip must give back the
 * same bytes. Most tables share one pattern: copy a valid base, run the row's edit, and compare
 * what `failure` returns, which is "no failure" when nothing was thrown.
 */
#include "session_test_util.h"
#include "support/session_fixtures.h"
#include "workspace/checkpoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace checkpoint_test {

namespace {

using namespace nuv::workspace;
using nuv::workspace::testing::failure;
using S = Phase6bTestStage;
using Args = Phase6bTestSessionCheckpoint::Args;
using Edit = std::function<void(Args&)>;

// Adds the prefix that format errors carry in their printed form, so table rows can state the bare
// message. Rows about invalid arguments don't use it, since those print with a different prefix.
std::string refusal(const std::string& message) { return "FormatException: " + message; }

// Builds a valid pending stake that differs between calls in its record ID alone. Two calls with
// the same ID therefore break the uniqueness rule and no other.
Phase6bPendingCallEvidence pendingCall(const std::string& recordId) {
    // The arguments mix a big integer with an enum name on purpose: both must come out as JSON
    // strings, "2" and "Yes", which the pending-call test below compares literally.
    return Phase6bPendingCallEvidence({.arguments = {{"token_id", BigInt(2)}, {"side", EvidenceValue::EnumName{"Yes"}}},
                                       .callName = "stake_on_prediction_outcome_side",
                                       .callPath = "AiPredictions.stake_on_prediction_outcome_side",
                                       .feeBaseUnits = BigInt("11490000000000000"),
                                       .recordId = recordId,
                                       .typedConfirmation = std::nullopt});
}

TEST(CheckpointTest, EncodeDecodeEncodeIsByteIdentical) {
    // The four fixtures cover a session before staking, one with a pending call, one before the
    // claim and a finished one, so optional parts of the format are written both filled and empty.
    for (const auto& checkpoint : {fixtures::checkpointAtStakeYes(), fixtures::checkpointWithPendingStake(),
                                   fixtures::checkpointAtClaim(), fixtures::finishedCheckpoint()}) {
        const std::string text = checkpoint.encode();
        const auto decoded = Phase6bTestSessionCheckpoint::decode(text);
        // Comparing the text catches any loss that shows in the encoding. The two counts below it
        // help to tell which list went wrong when it fails.
        EXPECT_EQ(decoded.encode(), text);
        EXPECT_EQ(decoded.session().records().size(), checkpoint.session().records().size());
        EXPECT_EQ(decoded.fields().pendingCalls.size(), checkpoint.fields().pendingCalls.size());
    }
    // Pins where the fixtures stand in the lifecycle. The refusal tables below depend on it,
    // because which IDs and market evidence are required follows from the stages already passed.
    EXPECT_EQ(fixtures::checkpointAtStakeYes().session().nextStage(), S::stakeYesFromAccountA);
    EXPECT_EQ(fixtures::checkpointAtClaim().session().nextStage(), S::claimWinningPayout);
    // Checked after decoding, so the finished state and the report are shown to survive storage,
    // not just to exist in the fixture.
    const auto finished = Phase6bTestSessionCheckpoint::decode(fixtures::finishedCheckpoint().encode());
    EXPECT_TRUE(finished.session().isFinished());
    EXPECT_EQ(finished.fields().completedReport->map()["overallResult"], "PASS");
}

// The fuzz seeds are the fixtures' encodings; they must stay valid as the format evolves
// (rewrite them with write_session_fixtures fuzz/corpus/fuzz_checkpoint).
TEST(CheckpointTest, FuzzSeedsAreTheFixturesCheckpoints) {
    // Pairs each seed file with the encoding it has to equal. A change in the format or in a
    // fixture makes this test fail until the seed files are written again.
    const std::pair<const char*, std::string> seeds[] = {
        {"valid-stage08-stake-yes.json", fixtures::checkpointAtStakeYes().encode()},
        {"valid-stage08-pending-stake.json", fixtures::checkpointWithPendingStake().encode()},
        {"valid-stage13-claim.json", fixtures::checkpointAtClaim().encode()},
        {"valid-finished.json", fixtures::finishedCheckpoint().encode()},
    };
    for (const auto& [name, expected] : seeds) {
        // Binary mode keeps the platform from translating line ends, which would break a
        // comparison byte by byte. A file that can't be opened yields empty text, so it fails here
        // under its own name instead of being skipped.
        std::ifstream in(std::filesystem::path(NUV_SOURCE_DIR) / "fuzz/corpus/fuzz_checkpoint" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), expected) << name;
    }
}

TEST(CheckpointTest, CrossFieldRulesRefuseWithTheirTexts) {
    // These are copies of the fixtures' arguments, and the table rows refer to them by reference.
    // They must stay in scope until the loop has run, and no edit may change them directly.
    const auto stake = fixtures::checkpointAtStakeYes().fields();
    const auto claim = fixtures::checkpointAtClaim().fields();
    const auto finished = fixtures::finishedCheckpoint().fields();
    // An early session with no model, prediction or market ID. Without IDs to compare against,
    // evidence can't be refused for an ID mismatch, so the rules that compare two markets or check
    // the claim's account are reached.
    const auto early = [] {
        auto a = fixtures::checkpointAtStakeYes().fields();
        a.session = fixtures::sessionThrough(2, fixtures::marketForStakeFixture());
        a.modelId = a.predictionId = a.marketId = std::nullopt;
        return a;
    }();
    const auto market0 = Phase6bPersistedMarketEvidence::fromJson(fixtures::market0Json());
    const auto market2 = Phase6bPersistedMarketEvidence::fromJson(fixtures::market2SettledJson());
    const auto claimPosition = Phase6bPersistedPositionEvidence::fromJson(fixtures::claimPositionJson());
    auto strangerPosition = fixtures::claimPositionJson();
    // Swaps in an account outside the two participants, leaving the rest of the claim position
    // valid.
    strangerPosition["account"] = fixtures::kMarketOwner;
    const Json report = finished.completedReport->map();
    // Changes one key and reads the result back as a snapshot, so the edited report must still be
    // valid by itself. What is refused afterwards is its disagreement with the checkpoint, not its
    // shape.
    auto reportWith = [&](const char* key, Json value) {
        Json edited = report;
        edited[key] = std::move(value);
        return Phase6bCompletedReportSnapshot::fromJson(edited);
    };
    // Alters one note in the first stage. The list keeps its length and shape, so a check that
    // merely counted the stages would miss the difference.
    Json otherStages = report["stages"];
    otherStages[0]["notes"] = "changed";

    struct Case {
        const char* what;
        const Args& base;
        Edit edit;
        std::string printed;
    };
    // A row changes as little as it can, so that the rule it names is the first one broken. The
    // time rows sit right at the limits: the finished fixture is saved exactly at its session end,
    // 10:15:00, which is accepted, while one microsecond less prints as 10:14:59.999999Z and is
    // refused. The negative balance replaces an existing amount, because a new address would break
    // the participant rule instead.
    const Case cases[] = {
        {"saved before start", stake, [](Args& a) { a.savedAt = fixtures::sessionStart() - std::chrono::seconds(1); },
         "Invalid argument (savedAt): Must not be before the session start: 2025-03-01T09:59:59.000Z"},
        {"saved before end", finished, [](Args& a) { a.savedAt -= std::chrono::microseconds(1); },
         "Invalid argument (savedAt): Must not be before the completed session end: 2025-03-01T10:14:59.999999Z"},
        {"missing participant", stake, [](Args& a) { a.startingBalances.pop_back(); },
         refusal("Checkpoint balances must contain exactly every participant.")},
        {"extra address", stake, [](Args& a) { a.latestBalances.emplace_back("5Other", 1); },
         refusal("Checkpoint balances must contain exactly every participant.")},
        {"negative balance", stake, [](Args& a) { a.latestBalances[1].second = -1; },
         refusal("Checkpoint balances cannot be negative.")},
        {"leading zero id", stake, [](Args& a) { a.modelId = "007"; }, refusal("modelId must be a non-negative decimal ID.")},
        {"signed id", stake, [](Args& a) { a.marketId = "-1"; }, refusal("marketId must be a non-negative decimal ID.")},
        {"onboarding without model", stake, [](Args& a) { a.modelId.reset(); },
         refusal("A passed onboarding stage requires a persisted model ID.")},
        {"prediction without id", stake, [](Args& a) { a.predictionId.reset(); },
         refusal("A passed prediction stage requires a persisted prediction ID.")},
        {"market without id", stake, [](Args& a) { a.marketId.reset(); },
         refusal("A passed market stage requires a persisted market ID.")},
        {"staking without latest market", claim, [](Args& a) { a.latestMarket.reset(); },
         refusal("A passed staking stage requires persisted market baselines.")},
        {"staking without totals", claim, [](Args& a) { a.marketTotals.reset(); },
         refusal("A passed staking stage requires persisted market baselines.")},
        {"final verification without claim", finished, [](Args& a) { a.claimPosition.reset(); },
         refusal("Final verification requires persisted market and claim evidence.")},
        {"market of another token", claim, [&](Args& a) { a.baselineMarket = market0; },
         refusal("Persisted market evidence does not match the session market ID.")},
        {"market of another prediction", claim, [&](Args& a) { a.predictionId = "3"; },
         refusal("Persisted market evidence does not match the prediction ID.")},
        {"two markets", early, [&](Args& a) { a.baselineMarket = market0; a.latestMarket = market2; },
         refusal("Baseline and latest market evidence identify different markets.")},
        {"claim of a stranger without ids", early,
         [&](Args& a) { a.claimPosition = Phase6bPersistedPositionEvidence::fromJson(strangerPosition); },
         refusal("Claim evidence must belong to a participating public address.")},
        {"claim in another market", stake, [&](Args& a) { a.claimPosition = claimPosition; a.predictionId = "2"; },
         refusal("Claim evidence does not match the session market ID.")},
        {"claim of another prediction", claim, [&](Args& a) {
             // Several rules would refuse this combination earlier, so the edit has to clear them
             // out of the way before the claim's prediction ID is compared.
             a.claimPosition = claimPosition;
             // Market evidence goes first: with it in place, changing the prediction ID would be
             // refused as a market mismatch, as in the row "market of another prediction".
             a.baselineMarket.reset();
             a.latestMarket.reset();
             a.marketTotals.reset();
             // Steps the session back to before staking. A passed staking stage requires the
             // market baselines that were just removed, and would be refused for lacking them.
             a.session = fixtures::sessionThrough(7, fixtures::marketForClaimFixture());
             // A well-formed ID that differs from the claim's, so the refusal comes from the
             // comparison and not from the ID format.
             a.predictionId = "1";
         },
         refusal("Claim evidence does not match the session prediction ID.")},
        {"duplicate pending ids", stake, [](Args& a) { a.pendingCalls = {pendingCall("r-1"), pendingCall("r-1")}; },
         refusal("Pending transaction IDs must be unique.")},
        {"finished with a pending call", finished, [](Args& a) { a.pendingCalls = {pendingCall("r-1")}; },
         refusal("A finished session cannot retain pending transaction evidence.")},
        {"unfinished with a report", claim, [&](Args& a) { a.completedReport = finished.completedReport; },
         refusal("Only a finished session may contain its immutable completed report.")},
        {"finished without a report", finished, [](Args& a) { a.completedReport.reset(); },
         refusal("Only a finished session may contain its immutable completed report.")},
        {"report of another session", finished, [&](Args& a) { a.completedReport = reportWith("testSessionId", "other"); },
         refusal("Completed report snapshot does not match its test session.")},
        {"report with other stages", finished, [&](Args& a) { a.completedReport = reportWith("stages", otherStages); },
         refusal("Completed report snapshot does not match its test session.")},
        {"report with another end", finished,
         [&](Args& a) { a.completedReport = reportWith("endTimestamp", "2025-03-01T10:15:00.001Z"); },
         refusal("Completed report snapshot does not match its test session.")},
        {"settlement not completed", finished,
         [&](Args& a) { a.completedReport = reportWith("settlementResult", "Not completed"); },
         refusal("Completed report snapshot conflicts with checkpoint evidence.")},
        {"claim not completed", finished, [&](Args& a) { a.completedReport = reportWith("claimResult", "Not completed"); },
         refusal("Completed report snapshot conflicts with checkpoint evidence.")},
        {"other balances", finished, [&](Args& a) { a.latestBalances[0].second += 1; },
         refusal("Completed report snapshot conflicts with checkpoint evidence.")},
        {"participants in another order", finished,
         [&](Args& a) { a.completedReport = reportWith("participatingPublicAddresses", Json({fixtures::kAccountB, fixtures::kAccountA})); },
         refusal("Completed report snapshot conflicts with checkpoint evidence.")},
        {"other market id", finished, [&](Args& a) { a.completedReport = reportWith("marketId", nullptr); },
         refusal("Completed report snapshot conflicts with checkpoint evidence.")},
        {"no totals", finished, [&](Args& a) { a.completedReport = reportWith("yesNoTotalsBeforeAfter", nullptr); },
         refusal("Completed report snapshot conflicts with checkpoint evidence.")},
        {"fewer events", finished, [&](Args& a) { a.completedReport = reportWith("relevantEvents", Json::array()); },
         refusal("Completed report snapshot conflicts with checkpoint evidence.")},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps one edit from leaking into the next. The edit runs
        // outside `failure`, so an exception thrown while preparing a row, such as an invalid
        // edited report, fails the test instead of passing as the expected refusal.
        Args args = c.base;
        c.edit(args);
        // The braces matter: with parentheses, `Phase6bTestSessionCheckpoint(args);` as a
        // statement would declare a new variable called args instead of constructing a checkpoint
        // from the edited one.
        EXPECT_EQ(failure([&] { Phase6bTestSessionCheckpoint{args}; }), c.printed) << c.what;
    }
}

// A finished session whose evidence holds what the three key lists judge
// differently: hex that the engine and the guards keep but the report redactor
// withholds, and texts the redactor withholds or re-encodes.
TEST(CheckpointTest, FinishedSessionRoundTripsWhateverTheRedactorWithholds) {
    // The edit works on the record's JSON before the session is built, so these values pass the
    // normal record reader. They must be acceptable in a session and yet be withheld or rewritten
    // in its report.
    const auto session = fixtures::finishedSessionWith([](Json& record) {
        auto& evidence = record["chainStateVerification"]["evidence"];
        evidence["actualModelHash"] = "0x" + std::string(64, '7');  // kept by the engine and the guards
        evidence["submitter"] = "0x" + std::string(64, '6');        // kept by the engine only
        // Hashes inside arrays, once with and once without the 0x prefix, cover list elements as
        // well as plain values. They aren't compared one by one; the round trip below has to carry
        // them.
        evidence["blockHashes"] = Json::array({"0x" + std::string(64, '8')});
        evidence["owners"] = Json::array({std::string(64, '9')});
        evidence["credentialCheck"] = "none";
        // Mixes a word the redactor withholds with embedded JSON. The expected result is that the
        // entire note is replaced, not just the word.
        record["notes"] = "Signed without a PIN prompt. {\"a\": 1}";
        // JSON text with irregular spacing and nothing to withhold. The redactor parses it and
        // writes it compactly, so the report holds `{"b":[1,2]}` while the session keeps the
        // spaces.
        record["warnings"] = Json::array({"{ \"b\" : [1, 2] }"});
    });
    const auto checkpoint = fixtures::finishedCheckpointFor(session);
    const Json& report = checkpoint.fields().completedReport->map();
    const Json& evidence = report["stages"][0]["chainStateVerification"]["evidence"];
    // From here the report and the session hold different texts for the same stage. The checkpoint
    // must still accept the pair, so its stage comparison has to allow for redaction; comparing
    // the raw texts would refuse this session.
    EXPECT_EQ(report["stages"][0]["notes"], "[REDACTED]");
    EXPECT_EQ(evidence["actualModelHash"], "[REDACTED]");
    EXPECT_EQ(evidence["submitter"], "[REDACTED]");
    EXPECT_EQ(evidence["credentialCheck"], "[REDACTED]");
    EXPECT_EQ(report["stages"][0]["warnings"][0], R"({"b":[1,2]})");

    const std::string text = checkpoint.encode();
    // Decoding repeats that comparison on stored data, which is where a session could be saved and
    // then turn out to be unreadable.
    const auto restored = Phase6bTestSessionCheckpoint::decode(text);
    EXPECT_EQ(restored.encode(), text);
    // The original note is back in the session, so redaction touched the report's copy and not the
    // record itself.
    EXPECT_EQ(restored.session().records()[0].notes(), "Signed without a PIN prompt. {\"a\": 1}");
}

TEST(CheckpointTest, StoredTextRefusals) {
    // Parsed once from a valid encoding. Rows edit this tree and write it out again, which reaches
    // stored forms that the typed constructor couldn't express, such as a balance given as a
    // number.
    const Json stake = Json::parse(fixtures::checkpointAtStakeYes().encode());
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        std::string printed;
    };
    // Reader texts can differ from constructor texts for the same mistake: "007" is refused here
    // with "must be null or a non-negative decimal ID", while the constructor leaves out "null
    // or". Shape errors print both lists even when one is empty, hence "missing: , unknown:
    // extra". Version 1.0 is refused for its type although it equals 1, and 2 is refused for its
    // value.
    const Case cases[] = {
        {"schema 2", [](Json& j) { j["schemaVersion"] = 2; }, refusal("Unsupported session checkpoint schema.")},
        {"schema 1.0", [](Json& j) { j["schemaVersion"] = 1.0; }, refusal("schemaVersion must be an integer.")},
        {"not public-data-only", [](Json& j) { j["publicDataOnly"] = false; },
         refusal("A session checkpoint must be marked public-data-only.")},
        {"extra top-level key", [](Json& j) { j["extra"] = 1; },
         refusal("session checkpoint has an invalid shape (missing: , unknown: extra).")},
        {"extra nested key", [](Json& j) { j["session"]["stages"][2]["receiptReference"]["extra"] = 1; },
         refusal("transaction receipt reference has an invalid shape (missing: , unknown: extra).")},
        {"missing identifiers key", [](Json& j) { j["identifiers"].erase("marketId"); },
         refusal("checkpoint identifiers has an invalid shape (missing: marketId, unknown: ).")},
        {"model id 007", [](Json& j) { j["identifiers"]["modelId"] = "007"; },
         refusal("modelId must be null or a non-negative decimal ID.")},
        {"balance with a sign", [](Json& j) { j["balances"]["latest"][fixtures::kAccountA] = "-1"; },
         refusal("latest balances contains an invalid balance.")},
        {"balance as a number", [](Json& j) { j["balances"]["starting"][fixtures::kAccountA] = 1; },
         refusal("starting balances contains an invalid balance.")},
        {"saved without Z", [](Json& j) { j["savedAt"] = "2025-03-01T10:07:05.000"; },
         refusal("savedAt must be a UTC ISO-8601 string.")},
        {"claim-only position", [](Json& j) {
             // Starts from a valid position and spoils the side alone. This claim also belongs to
             // another market than the stake session, so getting the side refusal shows that
             // single fields are read before the cross-field rules run.
             Json position = fixtures::claimPositionJson();
             position["side"] = "Unknown";
             j["marketEvidence"]["claimPosition"] = position;
         },
         refusal("Persisted position side is invalid.")},
        {"market without metadata", [](Json& j) {
             // The market's own constructor rejects the empty reference as an invalid argument.
             // The reader wraps that text in a format error and puts the field name in front, so
             // both parts appear in the expected message.
             Json market = fixtures::market0Json();
             market["metadataReference"] = "";
             j["marketEvidence"]["latestMarket"] = market;
         },
         refusal(R"(metadataReference is invalid: Invalid argument (metadataReference): Must not be empty: "")")},
        {"secret in evidence", [](Json& j) { j["session"]["stages"][0]["chainStateVerification"]["evidence"]["data"] = std::string(64, 'a'); },
         refusal("evidence.data contains private-key-like hex material.")},
        {"hex that could not be written back", [](Json& j) { j["session"]["stages"][1]["notes"] = std::string(64, 'a'); },
         refusal("$.session.stages[1].notes contains private-key-like hex material.")},
        {"stage title", [](Json& j) { j["session"]["stages"][6]["stageTitle"] = "Create or tokenize Market"; },
         refusal("Persisted stage number/title does not match the lifecycle.")},
        {"pending calls not a list", [](Json& j) { j["pendingCalls"] = Json::object(); },
         refusal("pendingCalls must be a JSON array.")},
    };
    for (const auto& c : cases) {
        Json edited = stake;
        c.edit(edited);
        // The edited tree is turned back into text because `decode` takes the stored string.
        // Parsing, shape checks and cross-field rules thus run as they would on a saved file.
        EXPECT_EQ(failure([&] { Phase6bTestSessionCheckpoint::decode(edited.dump()); }), c.printed) << c.what;
    }
    // Counterpart to the "007" row: a single "0" is a valid ID, so the leading-zero rule must
    // apply to longer numbers and not to zero itself.
    Json zero = stake;
    zero["identifiers"]["modelId"] = "0";
    EXPECT_EQ(failure([&] { Phase6bTestSessionCheckpoint::decode(zero.dump()); }), "no failure");

    // Text made of whitespace counts as empty and gets the same message as no text, instead of a
    // JSON syntax error.
    EXPECT_EQ(failure([] { Phase6bTestSessionCheckpoint::decode(" \n\t "); }), refusal("The session checkpoint is empty."));
    EXPECT_EQ(failure([] { Phase6bTestSessionCheckpoint::decode(""); }), refusal("The session checkpoint is empty."));
    // The text is 20 characters long, so the error points to column 21, one past the last
    // character. Columns start at 1.
    const auto garbage = failure([] { Phase6bTestSessionCheckpoint::decode("{\"schemaVersion\": 1,"); });
    EXPECT_EQ(garbage, refusal("Invalid session checkpoint JSON: the JSON text ends before its value does (line 1, "
                               "column 21)."));
    EXPECT_EQ(failure([] { Phase6bTestSessionCheckpoint::decode("{\"schemaVersion\":\n1x}"); }),
              refusal("Invalid session checkpoint JSON: the JSON text is malformed at line 2, column 2."));
    // Valid JSON of the wrong kind, which passes the parser and is refused by the check for an
    // object.
    EXPECT_EQ(failure([] { Phase6bTestSessionCheckpoint::decode("[1]"); }), refusal("session checkpoint must be a JSON object."));
    // The 200 brackets are balanced, so the text is well-formed. It is refused for its depth and
    // not, like "[1]", for being a list, so the depth check has to come before the check for an
    // object.
    EXPECT_EQ(failure([] { Phase6bTestSessionCheckpoint::decode(std::string(200, '[') + std::string(200, ']')); }),
              refusal("The session checkpoint is nested too deeply."));
}

// What decode reads is what encode writes: anything else is refused with the
// checkpoint's own format error, never with the JSON library's.
TEST(CheckpointTest, StoredTextInAnyFormEncodeNeverWritesIsRefused) {
    for (const auto& damaged : fixtures::damagedCheckpoints()) {
        // Stays in place if `decode` accepts the damaged text, so an accepted input shows up as a
        // mismatch.
        std::string printed = "no failure";
        try {
            Phase6bTestSessionCheckpoint::decode(damaged.text);
        } catch (const nuv::FormatError& e) {
            // The expected outcome. The printed form is compared, including the error's prefix.
            printed = nuv::printedText(e);
        } catch (const std::exception& e) {
            // An error of some other type, for instance one from the JSON library, is labelled as
            // such in the mismatch, so its origin is visible without a debugger.
            printed = std::string("not a format error: ") + e.what();
        }
        EXPECT_EQ(printed, damaged.refusal) << damaged.what;
    }
}

TEST(CheckpointTest, SizeLimitIsExactlyOneMebibyte) {
    auto args = fixtures::checkpointAtStakeYes().fields();
    const std::string base = Phase6bTestSessionCheckpoint(args).encode();
    Json record = args.session.records()[0].toJson();
    // The number of bytes still free under the limit. Filling the first record's notes with as
    // many one-byte letters lands exactly on the limit, which works because that record's notes
    // are empty in the fixture.
    const std::size_t padding = Phase6bTestSessionCheckpoint::maxEncodedBytes - base.size();
    record["notes"] = std::string(padding, 'n');
    // The session is built anew since the padded record has to be the first stage and later ones
    // are recorded after it.
    args.session = Phase6bTestSession({.participatingPublicAddresses = {fixtures::kAccountA, fixtures::kAccountB},
                                       .sessionId = fixtures::kSessionId,
                                       .startedAt = fixtures::sessionStart()});
    args.session.recordStage(Phase6bStageRecord::fromJson(record));
    // Adds indexes 1 to 6 behind the padded record, giving the same seven stages as the base. A
    // different number would change the length and spoil the padding sum.
    for (std::size_t i = 1; i < 7; ++i) args.session.recordStage(fixtures::passedRecord(S(i), fixtures::marketForStakeFixture()));
    const std::string exact = Phase6bTestSessionCheckpoint(args).encode();
    // Stops the test if the sum is off, as the checks below mean nothing unless the text is
    // exactly 1,048,576 bytes long.
    ASSERT_EQ(exact.size(), 1048576u);
    // The limit is inclusive for both writing and reading.
    EXPECT_EQ(Phase6bTestSessionCheckpoint::decode(exact).encode(), exact);
    // A trailing space adds one byte and would be harmless to JSON. The refusal shows that the
    // size is measured on the text as given, before any trimming.
    EXPECT_EQ(failure([&] { Phase6bTestSessionCheckpoint::decode(exact + " "); }),
              refusal("The session checkpoint is too large."));

    // One byte more, as a two-byte UTF-8 character in place of one ASCII letter.
    record["notes"] = std::string(padding - 1, 'n') + "\xc3\xa9";
    // The notes now have as many characters as before but one byte more, so a limit counted in
    // characters would wrongly let this through. The session is rebuilt because the first one
    // already holds the old record.
    args.session = Phase6bTestSession({.participatingPublicAddresses = {fixtures::kAccountA, fixtures::kAccountB},
                                       .sessionId = fixtures::kSessionId,
                                       .startedAt = fixtures::sessionStart()});
    args.session.recordStage(Phase6bStageRecord::fromJson(record));
    for (std::size_t i = 1; i < 7; ++i) args.session.recordStage(fixtures::passedRecord(S(i), fixtures::marketForStakeFixture()));
    // The writing side must refuse too; otherwise a session could be saved that `decode` would
    // later reject.
    EXPECT_EQ(failure([&] { Phase6bTestSessionCheckpoint(args).encode(); }), refusal("The session checkpoint is too large."));
}

TEST(PendingCallEvidenceTest, ConstructionAndReader) {
    using A = Phase6bPendingCallEvidence::Args;
    // Applies one edit to valid arguments and constructs the evidence, so a row names just what it
    // changes.
    auto make = [](std::function<void(A&)> edit) {
        A a{.arguments = {{"token_id", "2"}},
            .callName = "claim_prediction_market_payout",
            .callPath = "AiPredictions.claim_prediction_market_payout",
            .feeBaseUnits = std::nullopt,
            .recordId = "r-1",
            .typedConfirmation = std::nullopt};
        edit(a);
        return Phase6bPendingCallEvidence(a);
    };
    struct Case {
        const char* what;
        std::function<void(A&)> edit;
        const char* printed;
    };
    // Two rows break two rules at once to pin the order of checks: a blank record ID is reported
    // before an empty call name, and a forbidden argument before a batch path. "Pin" shows that
    // letter case doesn't help a forbidden name. The "xclaim" path does end with the call name's
    // letters, but lacks the separator before them. The raw string with the x delimiter is needed
    // because its text contains a closing parenthesis followed by a quote, which would end a plain
    // one.
    const Case cases[] = {
        {"valid", [](A&) {}, "no failure"},
        {"double-colon path", [](A& a) { a.callPath = "AiPredictions::claim_prediction_market_payout"; }, "no failure"},
        {"blank record id", [](A& a) { a.recordId = " "; a.callName = ""; }, R"(Invalid argument (recordId): Must not be empty: " ")"},
        {"secret argument", [](A& a) { a.arguments = {{"Pin", "1"}}; a.callPath = "Utility.batch"; },
         "FormatException: arguments.Pin is forbidden in public session evidence."},
        {"batch path", [](A& a) { a.callPath = "Utility.batch_all"; a.callName = "batch_all"; },
         "Phase6bBatchAutomationException: Utility batch calls are forbidden in controlled live test sessions."},
        {"path with arguments", [](A& a) { a.callPath = "AiPredictions.claim(1)"; },
         R"x(Invalid argument (exactCall): Use one exact pallet.call path without encoded arguments: "AiPredictions.claim(1)")x"},
        {"other call", [](A& a) { a.callPath = "AiPredictions.claim"; },
         "Invalid argument(s): callPath must end with the exact callName."},
        {"name without separator", [](A& a) { a.callPath = "AiPredictions.xclaim_prediction_market_payout"; },
         "Invalid argument(s): callPath must end with the exact callName."},
        {"negative fee", [](A& a) { a.feeBaseUnits = BigInt(-1); }, "Invalid argument (feeBaseUnits): Must not be negative: -1"},
        {"blank confirmation", [](A& a) { a.typedConfirmation = " "; },
         R"(Invalid argument (typedConfirmation): Must be null or non-empty: " ")"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { make(c.edit); }), c.printed) << c.what;

    // The exact text fixes the key order, the numbers written as strings and the explicit null for
    // an absent confirmation.
    const auto call = pendingCall("r-9");
    EXPECT_EQ(call.toJson().dump(),
              R"({"recordId":"r-9","callName":"stake_on_prediction_outcome_side",)"
              R"("callPath":"AiPredictions.stake_on_prediction_outcome_side","arguments":{"token_id":"2","side":"Yes"},)"
              R"("feeBaseUnits":"11490000000000000","typedConfirmation":null})");
    // Compared in JSON form, because the stored text holds plain strings where the original had a
    // big integer and an enum name.
    EXPECT_EQ(Phase6bPendingCallEvidence::fromJson(call.toJson()).toJson(), call.toJson());
    Json stored = call.toJson();
    // A JSON number is refused even though 5 is a valid amount; fees are stored as decimal
    // strings, which hold values of any size without rounding.
    stored["feeBaseUnits"] = 5;
    EXPECT_EQ(failure([&] { Phase6bPendingCallEvidence::fromJson(stored); }),
              refusal("feeBaseUnits must be a non-negative decimal string."));
}

TEST(CompletedReportSnapshotTest, ValidatesTheReportObject) {
    // Taken from a finished checkpoint, so the unedited report is known to be accepted and a
    // refusal comes from the row's edit.
    const Json report = fixtures::finishedCheckpoint().fields().completedReport->map();
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        const char* message;
    };
    // Messages are stated without the prefix, which the loop adds. For list elements the shape
    // errors name the list and not the index, as with inclusionBlocks, whereas the scan for
    // secrets gives the full path, "completedReport.warnings[0]".
    const Case cases[] = {
        {"no end", [](Json& r) { r["endTimestamp"] = nullptr; }, "A completed report snapshot requires an end timestamp."},
        {"negative metadata version", [](Json& r) { r["metadataVersion"] = -1; }, "metadataVersion cannot be negative."},
        {"spec version as text", [](Json& r) { r["runtimeSpecVersion"] = "9"; }, "runtimeSpecVersion must be an integer."},
        {"blocks not a list", [](Json& r) { r["finalityBlocks"] = "x"; }, "finalityBlocks must be a JSON array."},
        {"block not an object", [](Json& r) { r["inclusionBlocks"][0] = 1; }, "inclusionBlocks must be a JSON object."},
        {"delta", [](Json& r) {
             // From 10 to 5 the change is 5 - 10 = -5, so the stored "5" has the right size but
             // the wrong sign.
             r["balancesBeforeAfter"][0]["beforeBaseUnits"] = "10";
             r["balancesBeforeAfter"][0]["afterBaseUnits"] = "5";
             r["balancesBeforeAfter"][0]["deltaBaseUnits"] = "5";
         },
         "Persisted balance delta is inconsistent."},
        {"amount with leading zero", [](Json& r) { r["balancesBeforeAfter"][0]["afterBaseUnits"] = "05"; },
         "afterBaseUnits must be a decimal integer string."},
        {"fee observation shape", [](Json& r) { r["treasuryAndFeeObservations"][0].erase("detail"); },
         "treasury/fee observation has an invalid shape (missing: detail, unknown: )."},
        {"overall result", [](Json& r) { r["overallResult"] = "FAIL"; }, "Completed report overall result is inconsistent."},
        {"batch policy", [](Json& r) { r["batchAutomationAllowed"] = true; }, "Completed report batch policy is inconsistent."},
        {"totals symbol", [](Json& r) { r["yesNoTotalsBeforeAfter"]["tokenSymbol"] = "DOT"; },
         "Persisted market token symbol is invalid."},
        {"evidence not an object", [](Json& r) { r["additionalEvidence"] = Json::array(); },
         "additionalEvidence must be a JSON object."},
        {"secret anywhere", [](Json& r) { r["warnings"] = Json::array({"bearer abc"}); },
         "completedReport.warnings[0] contains credential-like text."},
        {"missing key", [](Json& r) { r.erase("claimResult"); },
         "completed report snapshot has an invalid shape (missing: claimResult, unknown: )."},
    };
    for (const auto& c : cases) {
        Json edited = report;
        c.edit(edited);
        EXPECT_EQ(failure([&] { Phase6bCompletedReportSnapshot::fromJson(edited); }), refusal(c.message)) << c.what;
    }
    // The same amounts with the correct delta "-5" are accepted. Deltas may be negative, and the
    // row above was refused for its sum and not for its amounts.
    Json negative = report;
    negative["balancesBeforeAfter"][0]["beforeBaseUnits"] = "10";
    negative["balancesBeforeAfter"][0]["afterBaseUnits"] = "5";
    negative["balancesBeforeAfter"][0]["deltaBaseUnits"] = "-5";
    EXPECT_EQ(failure([&] { Phase6bCompletedReportSnapshot::fromJson(negative); }), "no failure");
}

}  // namespace

}  // namespace checkpoint_test
