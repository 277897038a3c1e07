#include "session_test_util.h"
#include "support/session_fixtures.h"
#include "predictions/views.h"
#include "workspace/market_evidence.h"
#include "workspace/strict_json.h"

#include <gtest/gtest.h>

#include <functional>

namespace strict_json_test {

namespace {

using namespace nuv::workspace;
using namespace nuv::workspace::detail;
using nuv::workspace::testing::failure;

std::string refusal(const std::string& message) { return "FormatException: " + message; }

TEST(StrictJsonTest, StrictMapListsMissingAndUnknownKeys) {
    const Json reordered = Json::parse(R"({"b":2,"a":1})");
    EXPECT_EQ(strictMap(reordered, "thing", {"a", "b"}).dump(), R"({"b":2,"a":1})");
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"[]", "thing must be a JSON object."},
        {R"({"a":1})", "thing has an invalid shape (missing: b, unknown: )."},
        {R"({"a":1,"bb":2})", "thing has an invalid shape (missing: b, unknown: bb)."},
        {R"({"x":0,"a":1,"b":2,"y":0})", "thing has an invalid shape (missing: , unknown: x, y)."},
        {"{}", "thing has an invalid shape (missing: a, b, unknown: )."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { strictMap(Json::parse(c.json), "thing", {"a", "b"}); }), refusal(c.message)) << c.json;
    }
}

TEST(StrictJsonTest, TypedReadersRefuseWithTheKey) {
    using Reader = std::function<void(const Json&)>;
    struct Case {
        const char* value;
        Reader read;
        const char* message;  // nullptr: accepted
    };
    auto on = [](auto fn) { return Reader([fn](const Json& m) { fn(m, std::string("k")); }); };
    const Reader requiredStr = on(requiredString);
    const Reader nullableStr = on(nullableString);
    const Reader requiredIntR = on(requiredInt);
    const Reader nonNegative = on(requiredNonNegativeInt);
    const Reader nullableNonNegative = on(nullableNonNegativeInt);
    const Reader nullableIntR = on(nullableInt);
    const Reader boolR = on(requiredBool);
    const Reader dateR = on(requiredDateTime);
    const Reader bigR = on(requiredBigInt);
    const Reader idR = on(nullableDecimalId);
    const Case cases[] = {
        {"7", requiredStr, "k must be a string."},
        {R"("  ")", requiredStr, R"(k is invalid: Invalid argument (k): Must not be empty: "  ")"},
        {"1", nullableStr, "k must be null or a string."},
        {R"("")", nullableStr, R"(k is invalid: Invalid argument (k): Must not be empty: "")"},
        {"null", nullableStr, nullptr},
        {"1.0", requiredIntR, "k must be an integer."},
        {R"("1")", requiredIntR, "k must be an integer."},
        {"9223372036854775808", requiredIntR, "k must be an integer."},
        {"-1", requiredIntR, nullptr},
        {"-1", nonNegative, "k cannot be negative."},
        {"1.0", nonNegative, "k must be an integer."},
        {"null", nullableNonNegative, nullptr},
        {"-3", nullableNonNegative, "k cannot be negative."},
        {"2.5", nullableIntR, "k must be null or an integer."},
        {"0", boolR, "k must be a boolean."},
        {R"("2025-03-01T10:00:00.123Z")", dateR, nullptr},
        {R"("2025-03-01T10:00:00.123+00:00")", dateR, "k must be a UTC ISO-8601 string."},
        {R"("2025-03-01T10:00:00.123z")", dateR, "k must be a UTC ISO-8601 string."},
        {"1740823200000", dateR, "k must be a UTC ISO-8601 string."},
        {R"("not a dateZ")", dateR, "k must be a valid UTC ISO-8601 string."},
        {R"("2025-02-30T10:00:00Z")", dateR, "k must be a valid UTC ISO-8601 string."},
        {R"("0")", bigR, nullptr},
        {R"("007")", bigR, "k must be a non-negative decimal string."},
        {R"("+7")", bigR, "k must be a non-negative decimal string."},
        {R"(" 7")", bigR, "k must be a non-negative decimal string."},
        {R"("-7")", bigR, "k must be a non-negative decimal string."},
        {R"("1.5")", bigR, "k must be a non-negative decimal string."},
        {"7", bigR, "k must be a non-negative decimal string."},
        {R"("007")", idR, "k must be null or a non-negative decimal ID."},
        {"0", idR, "k must be null or a non-negative decimal ID."},
        {"null", idR, nullptr},
    };
    for (const auto& c : cases) {
        Json map = Json::object();
        map["k"] = Json::parse(c.value);
        EXPECT_EQ(failure([&] { c.read(map); }), c.message ? refusal(c.message) : "no failure") << c.value;
    }
    Json timed = Json::object();
    timed["k"] = "2025-03-01T10:00:00.123456Z";
    EXPECT_EQ(utcIsoText(requiredDateTime(timed, "k")), "2025-03-01T10:00:00.123456Z");
    Json notes = Json::object();
    notes["notes"] = "  kept  ";
    EXPECT_EQ(requiredStringAllowEmpty(notes), "  kept  ");
    notes["notes"] = 1;
    EXPECT_EQ(failure([&] { requiredStringAllowEmpty(notes); }), refusal("notes must be a string."));
}

TEST(StrictJsonTest, ListAndBalanceMapReaders) {
    EXPECT_EQ(failure([] { stringList(Json::object(), "warnings"); }), refusal("warnings must be a JSON array."));
    EXPECT_EQ(failure([] { stringList(Json::parse(R"(["a",1])"), "warnings"); }),
              refusal("warnings must contain only strings."));
    EXPECT_EQ(stringList(Json::parse(R"(["", " a "])"), "warnings"), (std::vector<std::string>{"", " a "}));

    const auto balances = bigIntMap(Json::parse(R"({" A ":"10","B":"0"})"), "starting balances");
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].first, " A ");
    EXPECT_EQ(balances[0].second, 10);
    EXPECT_EQ(failure([] { bigIntMap(Json::parse(R"({"  ":"1"})"), "starting balances"); }),
              refusal("starting balances contains an invalid address."));
    EXPECT_EQ(failure([] { bigIntMap(Json::parse(R"({"A":"-1"})"), "starting balances"); }),
              refusal("starting balances contains an invalid balance."));
    EXPECT_EQ(failure([] { bigIntMap(Json::parse(R"({"A":1})"), "starting balances"); }),
              refusal("starting balances contains an invalid balance."));
    EXPECT_EQ(failure([] { bigIntMap(Json::array(), "starting balances"); }),
              refusal("starting balances must be a JSON object."));
}

TEST(PersistedEvidenceTest, RoundTripsTheViewsJsonKeyForKey) {
    for (const Json& market : {fixtures::market0Json(), fixtures::market2SettledJson()}) {
        EXPECT_EQ(Phase6bPersistedMarketEvidence::fromJson(market).toJson().dump(), market.dump());
    }
    const Json position = fixtures::claimPositionJson();
    EXPECT_EQ(Phase6bPersistedPositionEvidence::fromJson(position).toJson().dump(), position.dump());
    Json reordered = Json::object();
    for (auto it = position.rbegin(); it != position.rend(); ++it) reordered[it.key()] = it.value();
    EXPECT_EQ(Phase6bPersistedPositionEvidence::fromJson(reordered).account(), fixtures::kAccountA);
}

// The engine's views as the checkpoint reads them: the test node's settled
// market 2 and dev's claimed position in it, as the fixtures write them.
TEST(PersistedEvidenceTest, EngineViewsReadBack) {
    const BigInt nuvt("1000000000000000000");
    nuv::predictions::Phase6bMarket market;
    market.tokenId = 2;
    market.predictionId = 2;
    market.owner = fixtures::kMarketOwner;
    market.metadataReference = "ipfs://bafy-nuv-token-2";
    market.createdAt = 1;
    market.locked = true;
    market.yesTotal = 150 * nuvt;
    market.noTotal = 50 * nuvt;
    market.settlementStatus = "Finalized";
    market.proposedOutcome = "Correct";
    market.finalOutcome = "Correct";
    market.disputeUntil = 1;
    market.totalStakeAtFinalization = 200 * nuvt;
    market.feesCollected = BigInt("416666666666666666");
    market.totalPaid = BigInt("66250000000000000000");
    EXPECT_EQ(market.toJson().dump(), fixtures::market2SettledJson().dump());
    EXPECT_EQ(Phase6bPersistedMarketEvidence::fromJson(market.toJson()).toJson().dump(), market.toJson().dump());

    nuv::predictions::Phase6bPosition position;
    position.tokenId = 2;
    position.predictionId = 2;
    position.account = fixtures::kAccountA;
    position.side = "Yes";
    position.amount = 100 * nuvt;
    position.stakedAt = 1;
    position.claimed = true;
    position.stakeReturned = 100 * nuvt;
    position.rewardPaid = BigInt("32500000000000000000");
    EXPECT_EQ(position.toJson().dump(), fixtures::claimPositionJson().dump());
    EXPECT_EQ(Phase6bPersistedPositionEvidence::fromJson(position.toJson()).toJson().dump(), position.toJson().dump());

    // Kept as the views have them, and refused: a position known only from its
    // payout claim, and a market without a metadata reference.
    position.side = "Unknown";
    EXPECT_EQ(failure([&] { Phase6bPersistedPositionEvidence::fromJson(position.toJson()); }),
              refusal("Persisted position side is invalid."));
    market.metadataReference = "";
    EXPECT_EQ(failure([&] { Phase6bPersistedMarketEvidence::fromJson(market.toJson()); }),
              refusal(R"(metadataReference is invalid: Invalid argument (metadataReference): Must not be empty: "")"));
}

TEST(PersistedEvidenceTest, RefusalsInReadingOrder) {
    struct Case {
        const char* what;
        Json (*base)();
        const char* key;
        Json value;
        const char* message;
    };
    const Case cases[] = {
        {"claim-only position", fixtures::claimPositionJson, "side", "Unknown", "Persisted position side is invalid."},
        {"side case", fixtures::claimPositionJson, "side", "yes", "Persisted position side is invalid."},
        {"position provenance", fixtures::claimPositionJson, "provenance", "finalizedEvent",
         "Only canonical-storage position evidence can be resumed."},
        {"negative stakedAt", fixtures::claimPositionJson, "stakedAt", -1, "stakedAt cannot be negative."},
        {"real stakedAt", fixtures::claimPositionJson, "stakedAt", 1.0, "stakedAt must be an integer."},
        {"blank account", fixtures::claimPositionJson, "account", " ",
         R"(account is invalid: Invalid argument (account): Must not be empty: " ")"},
        {"market provenance", fixtures::market0Json, "provenance", "x",
         "Only canonical-storage market evidence can be resumed."},
        {"empty metadata", fixtures::market0Json, "metadataReference", "",
         R"(metadataReference is invalid: Invalid argument (metadataReference): Must not be empty: "")"},
        {"number total", fixtures::market0Json, "yesTotal", 5, "yesTotal must be a non-negative decimal string."},
        {"leading zero", fixtures::market0Json, "yesTotal", "05", "yesTotal must be a non-negative decimal string."},
        {"outcome type", fixtures::market0Json, "proposedOutcome", 1, "proposedOutcome must be null or a string."},
        {"locked type", fixtures::market0Json, "locked", "false", "locked must be a boolean."},
    };
    for (const auto& c : cases) {
        Json json = c.base();
        json[c.key] = c.value;
        const bool market = json.contains("metadataReference");
        EXPECT_EQ(failure([&] {
                      if (market) {
                          Phase6bPersistedMarketEvidence::fromJson(json);
                      } else {
                          Phase6bPersistedPositionEvidence::fromJson(json);
                      }
                  }),
                  refusal(c.message))
            << c.what;
    }
    Json position = fixtures::claimPositionJson();
    position["updatedAt"] = nullptr;
    EXPECT_FALSE(Phase6bPersistedPositionEvidence::fromJson(position).updatedAt().has_value());
    Json misspelt = fixtures::market0Json();
    misspelt["noTotals"] = misspelt["noTotal"];
    misspelt.erase("noTotal");
    EXPECT_EQ(failure([&] { Phase6bPersistedMarketEvidence::fromJson(misspelt); }),
              refusal("market evidence has an invalid shape (missing: noTotal, unknown: noTotals)."));

    Json totals = Json::parse(R"({"tokenSymbol":"NUV","yesBeforeBaseUnits":"0","yesAfterBaseUnits":"0",)"
                              R"("noBeforeBaseUnits":"0","noAfterBaseUnits":"0"})");
    EXPECT_EQ(failure([&] { Phase6bPersistedMarketTotals::fromJson(totals); }),
              refusal("Persisted market token symbol is invalid."));
    totals["tokenSymbol"] = "NUVT";
    EXPECT_EQ(Phase6bPersistedMarketTotals::fromJson(totals).toJson().dump(), totals.dump());
}

}  // namespace

}  // namespace strict_json_test
