#include "predictions/intent.h"

#include <gtest/gtest.h>

namespace intent_test {

namespace {

using nuv::predictions::canonicalJson;
using nuv::predictions::fnv1a64Hex;
using nuv::predictions::Json;
using nuv::predictions::TransactionIntent;

Json args(std::initializer_list<std::pair<const char*, Json>> entries) {
    Json out = Json::object();
    for (const auto& [k, v] : entries) out[k] = v;
    return out;
}

std::string keyOf(const std::string& call, const Json& arguments, const std::string& signer = "signer-address") {
    return TransactionIntent("AiPredictions", call, arguments, signer).intentKey();
}

TEST(TransactionIntentTest, KeyOfTheReferenceIntent) {
    const TransactionIntent intent("AiPredictions", "claim_prediction_market_payout", args({{"token_id", "7"}}),
                                   "signer-address");
    Json keyed = Json::object();
    keyed["signer"] = intent.signer();
    keyed["pallet"] = intent.pallet();
    keyed["call"] = intent.call();
    keyed["arguments"] = intent.arguments();
    EXPECT_EQ(canonicalJson(keyed),
              R"({"arguments":{"token_id":"7"},"call":"claim_prediction_market_payout","pallet":"AiPredictions",)"
              R"("signer":"signer-address"})");
    EXPECT_EQ(intent.intentKey(), "nuv-intent-v1:1d76e66c04bb9322");
}

TEST(TransactionIntentTest, KeyDependsOnContentNotOnInsertionOrder) {
    const std::string stake = "stake_on_prediction_outcome_side";
    const std::string base = keyOf(stake, args({{"token_id", "7"}, {"side", "Yes"}, {"amount", "10"}}));
    EXPECT_EQ(base, keyOf(stake, args({{"amount", "10"}, {"token_id", "7"}, {"side", "Yes"}})));
    EXPECT_NE(base, keyOf(stake, args({{"token_id", "7"}, {"side", "Yes"}, {"amount", "11"}})));
    EXPECT_NE(base, keyOf(stake, args({{"token_id", "7"}, {"side", "Yes"}, {"amount", "10"}}), "other"));
    EXPECT_NE(base, keyOf("unstake_from_prediction_outcome_side",
                          args({{"token_id", "7"}, {"side", "Yes"}, {"amount", "10"}})));
    // The number 7 and the text "7" are different arguments.
    EXPECT_NE(keyOf("claim", args({{"token_id", 7}})), keyOf("claim", args({{"token_id", "7"}})));
    // Redacted before hashing: intents differing only in a secret share a key.
    EXPECT_EQ(keyOf("claim", args({{"token_id", "7"}, {"pin", "111111"}})),
              keyOf("claim", args({{"token_id", "7"}, {"pin", "222222"}})));
    const TransactionIntent empty("AiPredictions", "claim", Json::object(), "s");
    EXPECT_EQ(empty.arguments(), Json::object());
}

TEST(TransactionIntentTest, CanonicalJsonEscapesOnlyWhatJsonMust) {
    Json value = Json::object();
    value["\xee\x80\x80"] = 1;            // U+E000
    value["\xf0\x9f\x98\x80"] = 2;        // U+1F600: its UTF-16 form (D83D ...) sorts first
    value["b"] = Json::array({nullptr, true, -3, "a/\"\\\x01\x1f\n\t\xc3\xa9\x7f"});
    value["a"] = Json::object();
    EXPECT_EQ(canonicalJson(value), "{\"a\":{},\"b\":[null,true,-3,\"a/\\\"\\\\\\u0001\\u001f\\n\\t\xc3\xa9\x7f\"],"
                                    "\"\xf0\x9f\x98\x80\":2,\"\xee\x80\x80\":1}");
}

TEST(TransactionIntentTest, Fnv1a64Vectors) {
    EXPECT_EQ(fnv1a64Hex(""), "cbf29ce484222325");
    EXPECT_EQ(fnv1a64Hex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(fnv1a64Hex("aa"), "089c4307b54596b7");  // padded with a leading zero
}

}  // namespace

}  // namespace intent_test
