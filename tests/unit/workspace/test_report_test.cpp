#include "session_test_util.h"
#include "support/session_fixtures.h"
#include "workspace/test_report.h"

#include <gtest/gtest.h>

#include <functional>

namespace test_report_test {

namespace {

using namespace nuv::workspace;
using nuv::workspace::testing::failure;
using S = Phase6bTestStage;

const std::string kHex64 = "0x" + std::string(64, 'd');

Json redacted(const char* json) { return Phase6bReportRedactor::redactMap({{"root", Json::parse(json)}})["root"]; }

TEST(ReportRedactorTest, KeysAndTexts) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        // Public hex stays under public keys, anywhere else it is withheld.
        {R"({"genesisHash":")" + kHex64 + R"(","transactionHashes":[")" + kHex64 + R"("],"finalizedBlockHash":")" + kHex64 +
             R"(","notes":")" + kHex64 + R"(","evidence":[")" + kHex64 + R"("]})",
         R"({"genesisHash":")" + kHex64 + R"(","transactionHashes":[")" + kHex64 + R"("],"finalizedBlockHash":")" + kHex64 +
             R"(","notes":"[REDACTED]","evidence":["[REDACTED]"]})"},
        // Sensitive keys replace whole nested values.
        {R"({"clientCredentials":{"user":"u","list":[1]},"Api-Key":7,"mnemonic":null,"userPassword":"x","pinned":"ok"})",
         R"({"clientCredentials":"[REDACTED]","Api-Key":"[REDACTED]","mnemonic":"[REDACTED]","userPassword":"[REDACTED]","pinned":"ok"})"},
        // Whole-word labels.
        {R"({"a":"enter the PIN now","b":"an api key here","c":"pinned runtime","d":"spin","e":"seed_phrase","f":"Biometric data"})",
         R"({"a":"[REDACTED]","b":"[REDACTED]","c":"pinned runtime","d":"spin","e":"[REDACTED]","f":"[REDACTED]"})"},
        // Embedded JSON is re-encoded compactly with its own keys judged; text that only looks like JSON stays.
        {R"({"detail":"{ \"userMnemonicBlob\": \"x\", \"n\": 1 }","list":"[not json]","plain":"  padded  "})",
         R"({"detail":"{\"userMnemonicBlob\":\"[REDACTED]\",\"n\":1}","list":"[not json]","plain":"  padded  "})"},
        // A label word anywhere withholds the whole text, embedded JSON included.
        {R"({"detail":"{\"password\": \"x\"}"})", R"({"detail":"[REDACTED]"})"},
        {R"({"words":"abandon ability able about above absent absorb abstract absurd abuse access accident"})",
         R"({"words":"[REDACTED]"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(redacted(c.input.c_str()).dump(), c.expected) << c.input;

    const EvidenceValue::Map typed = {{"at", fixtures::sessionStart()}, {"amount", BigInt("-5")}, {"ok", Json(true)}};
    EXPECT_EQ(Phase6bReportRedactor::redactMap(typed).dump(),
              R"({"at":"2025-03-01T10:00:00.000Z","amount":"-5","ok":true})");
    const Json once = redacted(R"({"a":"[x]","b":"{\"seed\":1}","c":"the pin"})");
    EXPECT_EQ(Phase6bReportRedactor::redactMap({{"root", once}})["root"], once);
}

TEST(ReportRedactorTest, EndpointKeepsSchemeHostAndPort) {
    struct Case {
        const char* endpoint;
        const char* sanitised;
    };
    const Case cases[] = {
        {" wss://user:secret@node.example:9944/rpc?token=x#frag ", "wss://node.example:9944"},
        {"https://node.example:443/x", "https://node.example"},
        {"http://node.example:80", "http://node.example"},
        {"wss://node.example:443", "wss://node.example:443"},
        {"https://node.example:8443", "https://node.example:8443"},
        {"node.example:9944", "[REDACTED]"},
        {"wss://", "[REDACTED]"},
        {"no url at all", "[REDACTED]"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitizePhase6bEndpoint(c.endpoint), c.sanitised) << c.endpoint;
    EXPECT_EQ(failure([] { sanitizePhase6bEndpoint("  "); }), R"(Invalid argument (endpoint): Must not be empty: "  ")");
}

Phase6bTestReport::Args reportArgs() {
    auto session = fixtures::sessionThrough(15, fixtures::marketForClaimFixture());
    session.finish(fixtures::stageTime(S::exportReport));
    return fixtures::finishedReportArgs(session);
}

TEST(TestReportTest, ConstructorChecksInOrder) {
    using A = Phase6bTestReport::Args;
    using Edit = std::function<void(A&)>;
    const auto record = fixtures::passedRecord(S::settleMarket, fixtures::marketForClaimFixture());
    struct Case {
        const char* what;
        Edit edit;
        const char* printed;
    };
    const Case cases[] = {
        {"blank version", [](A& a) { a.walletAppVersion = ""; a.platform = ""; },
         R"(Invalid argument (walletAppVersion): Must not be empty: "")"},
        {"blank endpoint", [](A& a) { a.endpoint = " "; a.genesisHash = ""; },
         R"(Invalid argument (endpoint): Must not be empty: " ")"},
        {"blank wasm hash", [](A& a) { a.runtimeWasmHash = " "; a.testSessionId = ""; },
         R"(Invalid argument (runtimeWasmHash): Must not be empty: " ")"},
        {"blank participant", [](A& a) { a.participatingPublicAddresses.push_back(" "); a.settlementResult = ""; },
         R"(Invalid argument (participatingPublicAddresses): Must not be empty: " ")"},
        {"duplicate stage", [&](A& a) { a.stages.push_back(record); a.settlementResult = ""; },
         "Invalid argument(s): A report cannot contain duplicate lifecycle stages."},
        {"blank claim result", [](A& a) { a.claimResult = "\n"; a.runtimeSpecVersion = -1; },
         R"(Invalid argument (claimResult): Must not be empty: "\n")"},
        {"negative spec version", [](A& a) { a.runtimeSpecVersion = -1; a.transactionVersion = -1; },
         "Invalid argument (runtimeSpecVersion): -1"},
        {"negative storage version", [](A& a) { a.aiStorageVersion = -2; a.aiPalletIndex = -1; a.participatingPublicAddresses = {}; },
         "Invalid argument (aiStorageVersion): -2"},
        {"no participant", [](A& a) { a.participatingPublicAddresses = {}; a.endTimestamp = a.startTimestamp - std::chrono::hours(1); },
         "Invalid argument(s): At least one participating address is required."},
        {"end before start", [](A& a) { a.endTimestamp = a.startTimestamp - std::chrono::microseconds(1); },
         "Invalid argument(s): endedAt must not be before startedAt."},
        {"equal start and end", [](A& a) { a.endTimestamp = a.startTimestamp; }, "no failure"},
    };
    for (const auto& c : cases) {
        auto args = reportArgs();
        c.edit(args);
        EXPECT_EQ(failure([&] { Phase6bTestReport{args}; }), c.printed) << c.what;
    }
    EXPECT_EQ(failure([] { Phase6bBalanceObservation("A", 1, 2, " "); }),
              R"(Invalid argument (tokenSymbol): Must not be empty: " ")");
    EXPECT_EQ(failure([] { Phase6bTreasuryFeeObservation("l", "b", "", "d"); }),
              R"(Invalid argument (after): Must not be empty: "")");
}

TEST(TestReportTest, JsonShapeAndDerivedValues) {
    auto args = reportArgs();
    std::reverse(args.stages.begin(), args.stages.end());
    args.participatingPublicAddresses = {std::string(" ") + fixtures::kAccountA + " ", fixtures::kAccountA, fixtures::kAccountB};
    args.balancesBeforeAfter = {Phase6bBalanceObservation(fixtures::kAccountA, 10, 5, "NUVT")};
    args.endpoint = "wss://user@127.0.0.1:9944/path";
    const Phase6bTestReport report(args);
    const Json json = report.toJson();
    ASSERT_EQ(json.size(), 36u);
    EXPECT_EQ(json.begin().key(), "walletAppVersion");
    EXPECT_EQ(json.back(), Json::object());  // additionalEvidence, last
    EXPECT_EQ(json["endpoint"], "wss://127.0.0.1:9944");
    EXPECT_EQ(json["participatingPublicAddresses"], Json({fixtures::kAccountA, fixtures::kAccountB}));
    EXPECT_EQ(json["stages"][0]["stage"], "selectTestAccounts");
    EXPECT_EQ(json["stages"][14]["stage"], "exportReport");
    EXPECT_EQ(json["startTimestamp"], "2025-03-01T10:00:00.000Z");
    EXPECT_EQ(json["overallResult"], "PASS");
    EXPECT_EQ(json["batchAutomationAllowed"], false);
    EXPECT_EQ(json["balancesBeforeAfter"][0]["deltaBaseUnits"], "-5");
    EXPECT_EQ(json["genesisHash"], fixtures::kGenesisHash);
    // Live stages 3, 6, 7, 8, 9, 11, 12, 13, with their receipts in stage order.
    EXPECT_EQ(report.callNames().size(), 8u);
    EXPECT_EQ(json["callNames"][3], "AiPredictions.stake_on_prediction_outcome_side");
    EXPECT_EQ(json["transactionHashes"][0], report.transactionHashes()[0]);
    EXPECT_EQ(json["inclusionBlocks"][0].dump(),
              R"({"callName":"AiPredictions.register_model","transactionHash":")" + report.transactionHashes()[0] +
                  R"(","blockNumber":103,"blockHash":")" + json["stages"][2]["receiptReference"]["inclusionBlockHash"].get<std::string>() +
                  R"("})");
    EXPECT_EQ(json["relevantEvents"].size(), 8u);
    EXPECT_EQ(json["dispatchResults"][7]["dispatchResult"], "success");

    auto failing = reportArgs();
    Json stage = failing.stages[4].toJson();
    stage["result"] = "FAIL";
    failing.stages[4] = Phase6bStageRecord::fromJson(stage);
    EXPECT_EQ(Phase6bTestReport(failing).toJson()["overallResult"], "FAIL");
}

}  // namespace

}  // namespace test_report_test
