/*
 * Tests the guards that keep secrets out of public session evidence. At the bottom is a check of
 * one text against its path. A walk over a JSON tree applies the same judgement to nested values
 * and adds its own refusals for forbidden keys and non-finite numbers, and a normaliser turns
 * program values into JSON under those rules. Two comparisons of JSON values, one by text and one
 * by structure, are tested as well. Refusals are compared as whole strings, exception type and
 * path included, so rewording a message breaks these tests.
 */
#include "session_test_util.h"
#include "workspace/evidence_guards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace evidence_guards_test {

namespace {

using namespace nuv::workspace;
using namespace nuv::workspace::detail;
using nuv::workspace::testing::failure;

// Bare hex of 64 digits, the shortest length taken for key material. It has no "0x", so each case
// adds the prefix or blanks it needs.
const std::string kHex64 = std::string(64, 'a');

TEST(EvidenceGuardsTest, SensitiveTextByPath) {
    const std::string twelve = "abandon ability able about above absent absorb abstract absurd abuse access accident";
    // The refusal holds only the tail of the message, with its leading space; the loop puts the
    // exception type and the path in front.
    struct Case {
        std::string text;
        std::string path;
        const char* refusal;  // nullptr: passes
    };
    // Rows stand on both sides of each limit: 128 digits are refused and 129 pass, twelve words
    // are refused while eleven and thirteen pass. The path decides for equal text: the same 64
    // digits pass at "market.owner" and are refused at "data".
    const Case cases[] = {
        // Public hex paths: hashes, public keys, signers, owners, accounts (a trailing index does not count).
        {kHex64, "receipt.transactionHash", nullptr},
        {"0x" + kHex64, "evidence.blockHashes[0]", nullptr},
        {kHex64, "publicSigner", nullptr},
        {kHex64, "market.owner", nullptr},
        {kHex64, "evidence.accountIds[2]", nullptr},
        // The engine's safe maps keep a submitter's account id; the session must be able to keep it too.
        {"0x" + kHex64, "arguments.submitter", nullptr},
        {"0x" + kHex64, "evidence.delegate", " contains private-key-like hex material."},
        {"  0x" + kHex64 + " ", "data", " contains private-key-like hex material."},
        {kHex64, "data", " contains private-key-like hex material."},
        {"0x" + kHex64, "evidence.value", " contains private-key-like hex material."},
        {std::string(128, 'F'), "notes", " contains private-key-like hex material."},
        // Lengths outside 64..128 and an upper-case prefix are not key material.
        {std::string(63, 'a'), "data", nullptr},
        {std::string(129, 'a'), "data", nullptr},
        {"0X" + kHex64, "data", nullptr},
        // Recovery phrases: exactly 12/15/18/21/24 words of 2 to 12 letters, in any case.
        {twelve, "notes", " contains credential-like text."},
        {"  abandon   ability able about above absent absorb abstract absurd abuse access accident ", "notes",
         " contains credential-like text."},
        {"abandon ability able about above absent absorb abstract absurd abuse access", "notes", nullptr},
        {twelve + " acid", "notes", nullptr},
        {"Abandon ability able about above absent absorb abstract absurd abuse access accident", "notes",
         " contains credential-like text."},
        {"abandon ability able about above absent absorb abstract absurd abuse access accid3nt", "notes", nullptr},
        {"a ability able about above absent absorb abstract absurd abuse access accident", "notes", nullptr},
        // Authorization credentials.
        {"Bearer x", "notes", " contains credential-like text."},
        {"  basic abc", "notes", " contains credential-like text."},
        {"BASIC abc", "notes", " contains credential-like text."},
        {"bearer", "notes", nullptr},
        {"bearers abc", "notes", nullptr},
    };
    for (const auto& c : cases) {
        const auto result = failure([&] { rejectSensitiveText(c.text, c.path); });
        // For kHex64 at "data" the expected string is "FormatException: data contains
        // private-key-like hex material."
        EXPECT_EQ(result, c.refusal ? "FormatException: " + c.path + c.refusal : "no failure") << c.text;
    }
}

TEST(EvidenceGuardsTest, ValidatorRefusesTheFirstOffendingElementByPath) {
    struct Case {
        Json value;
        const char* message;
    };
    // JSON text has no spelling for NaN or infinity, so these two values are built in code instead
    // of parsed. The finite "ok" comes first to show that the walk goes past it and names "ratio".
    Json nan = Json::object();
    nan["ok"] = 1.5;
    nan["ratio"] = std::numeric_limits<double>::quiet_NaN();
    Json inf = Json::array({1, std::numeric_limits<double>::infinity()});
    const Case cases[] = {
        {Json::parse(R"({"receipt":{"pin":"1234"}})"), "$.receipt.pin is forbidden in public session evidence."},
        {Json::parse(R"({"a":[{"Pin_Code":1}]})"), "$.a[0].Pin_Code is forbidden in public session evidence."},
        {Json::parse(R"({"api-key":null})"), "$.api-key is forbidden in public session evidence."},
        {Json::parse(R"({"client.secret":"x"})"), "$.client.secret is forbidden in public session evidence."},
        {Json::parse(R"({"CipherText":"x"})"), "$.CipherText is forbidden in public session evidence."},
        {nan, "$.ratio is not finite."},
        {inf, "$[1] is not finite."},
        {Json::binary({1, 2}), "$ is not JSON-compatible public evidence."},
        // Depth first, in the values' own order.
        {Json::parse(R"({"list":["Bearer a"],"password":1})"), "$.list[0] contains credential-like text."},
    };
    // The validator and the copier must refuse with the same message, so a rule changed in only
    // one of them fails here.
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { validatePublicJsonValue(c.value, "$"); }), std::string("FormatException: ") + c.message);
        EXPECT_EQ(failure([&] { copyPublicJsonValue(c.value, "$"); }), std::string("FormatException: ") + c.message);
    }
    // "pinned" and "spin" contain "pin" and still pass, so a key is not refused for merely
    // containing a forbidden word. The hex passes because its key is "publicKey", and empty
    // containers are accepted.
    const Json allowed = Json::parse(R"({"pinned":true,"spin":1,"publicKey":"0x)" + kHex64 + R"(","e":[],"m":{}})");
    EXPECT_EQ(copyPublicJsonValue(allowed, "$"), allowed);
    // The caller's name for the value opens the message when the root is not an object; an empty
    // object is fine.
    EXPECT_EQ(failure([] { publicJsonMap(Json::array(), "evidence"); }),
              "FormatException: evidence must be a JSON object.");
    EXPECT_EQ(publicJsonMap(Json::object(), "evidence"), Json::object());
}

// Hex met deep inside a walked value is judged by the text of its whole path,
// as rejectSensitiveText judges it, keys with ".", "[" or "]" included.
TEST(EvidenceGuardsTest, HexInsideAValueIsJudgedByItsWholePath) {
    const std::string hex = "0x" + kHex64;
    // A key may itself hold path characters: {"a.submitter": ...} gives the text
    // evidence.a.submitter, the same as a "submitter" nested in an "a".
    const std::pair<const char*, std::string> cases[] = {
        {R"({"observations":[{"blockHash":"H"}]})", "evidence.observations[0].blockHash"},
        {R"({"observations":[{"value":"H"}]})", "evidence.observations[0].value"},
        {R"({"account":{"1":"H"}})", "evidence.account.1"},
        {R"({"list":[["H"]]})", "evidence.list[0][0]"},
        {R"({"a.submitter":"H"})", "evidence.a.submitter"},
        {R"({"submitter[0]":"H"})", "evidence.submitter[0]"},
        {R"({"hash.x":"H"})", "evidence.hash.x"},
        {R"({"publicaddresses":{"x":{"y":["H"]}}})", "evidence.publicaddresses.x.y[0]"},
        {R"({"ownerships":{"2":"H"}})", "evidence.ownerships.2"},
    };
    for (const auto& c : cases) {
        const std::string& path = c.second;
        std::string text = c.first;
        text.replace(text.find('H'), 1, hex);
        const Json value = Json::parse(text);
        // The expected answer is not written out but taken from the direct check on the same path,
        // so the two must agree on passing as well as on the exact refusal.
        EXPECT_EQ(failure([&] { validatePublicJsonValue(value, "evidence"); }),
                  failure([&] { rejectSensitiveText(hex, path); }))
            << path;
    }
    // Agreement alone would also hold if neither side refused anything, so one passing and one
    // refused path are fixed here.
    EXPECT_EQ(failure([&] { rejectSensitiveText(hex, "evidence.a.submitter"); }), "no failure");
    EXPECT_NE(failure([&] { rejectSensitiveText(hex, "evidence.observations[0].value"); }), "no failure");
}

TEST(EvidenceGuardsTest, SameJsonTextIsEqualityOfTheCompactText) {
    // The pairs aim at numbers where value and text part ways: 1 and 1u print alike, 1 and 1.0 do
    // not, nor do 0.0 and -0.0. The largest 64-bit unsigned number has the same bits as -1 but
    // another text. Members in another order also print differently.
    const std::pair<Json, Json> pairs[] = {
        {Json(1), Json(1u)},
        {Json(-1), Json(std::uint64_t(18446744073709551615u))},
        {Json(1), Json(1.0)},
        {Json(0.0), Json(-0.0)},
        {Json(0.1), Json(0.1)},
        {Json::parse(R"({"a":1,"b":[true,null,"x"]})"), Json::parse(R"({"a":1,"b":[true,null,"x"]})")},
        {Json::parse(R"({"a":1,"b":2})"), Json::parse(R"({"b":2,"a":1})")},
        {Json::parse(R"([1,[2]])"), Json::parse(R"([1,[2,3]])")},
        {Json("x"), Json::array({"x"})},
        {Json(nullptr), Json::object()},
    };
    // The dumps themselves give the expected result, so a new pair needs no answer beside it.
    for (const auto& [a, b] : pairs) EXPECT_EQ(sameJsonText(a, b), a.dump() == b.dump()) << a.dump() << " " << b.dump();
}

TEST(EvidenceGuardsTest, NormaliserTurnsProgramValuesIntoJson) {
    // Big integers become decimal strings, bytes become "0x" hex with a bare "0x" for none, and an
    // enum becomes its name. The time is in microseconds since 1970: 1740823200 seconds is
    // 2025-03-01 10:00:00 UTC, and the last digit must survive as .000001.
    const EvidenceValue::Map arguments = {
        {"token_id", BigInt("123456789012345678901234567890")},
        {"evidence", EvidenceValue::Bytes{0x00, 0xab}},
        {"empty", EvidenceValue::Bytes{}},
        {"at", SessionTime(std::chrono::microseconds(1740823200000001))},
        {"side", EvidenceValue::EnumName{"Yes"}},
        {"nested", EvidenceValue::List{EvidenceValue(BigInt(7)), EvidenceValue(Json(1.5))}},
        {"summary", Json::parse(R"({"blockHash":"0x)" + kHex64 + R"("})")},
    };
    // Comparing the dump also fixes the order of the members, which must follow the order of the
    // arguments.
    EXPECT_EQ(normalizePublicJsonMap(arguments).dump(),
              R"({"token_id":"123456789012345678901234567890","evidence":"0x00ab","empty":"0x",)"
              R"("at":"2025-03-01T10:00:00.000001Z","side":"Yes","nested":["7",1.5],)"
              R"("summary":{"blockHash":"0x)" + kHex64 + R"("}})");

    // The refusals hold during normalising too, with "arguments" as the root of the path. The NaN
    // inside a list is reported at arguments.x[0], so the index is kept.
    EXPECT_EQ(failure([] { normalizePublicJsonMap({{"mnemonic", "x"}}); }),
              "FormatException: arguments.mnemonic is forbidden in public session evidence.");
    EXPECT_EQ(failure([] { normalizePublicJsonMap({{"data", std::string(64, 'b')}}); }),
              "FormatException: arguments.data contains private-key-like hex material.");
    EXPECT_EQ(failure([] { normalizePublicJsonMap({{"x", EvidenceValue::List{EvidenceValue(Json(NAN))}}}); }),
              "FormatException: arguments.x[0] is not finite.");
    EXPECT_EQ(failure([] { normalizePublicJsonMap({{"x", Json(Json::value_t::discarded)}}); }),
              "FormatException: arguments.x cannot be persisted as public evidence.");
    // A big integer has no JSON form until it is normalised: text, never checked as hex.
    EXPECT_EQ(normalizePublicJsonValue(BigInt(std::string(70, '1')), "data"), std::string(70, '1'));
}

// Here object members may come in any order while array order counts, and 1 equals 1.0, which
// sameJsonText tells apart. The unsigned maximum must still differ from -1, so a plain cast
// between signed and unsigned would fail.
TEST(EvidenceGuardsTest, StructuralEquivalence) {
    struct Case {
        const char* a;
        const char* b;
        bool equivalent;
    };
    const Case cases[] = {
        {"[1,2]", "[2,1]", false},
        {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1})", true},
        {"1", "1.0", true},
        {"[]", "{}", false},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"("1")", "1", false},
        {"18446744073709551615", "-1", false},
        {"[[1]]", "[1]", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(publicJsonEquivalent(Json::parse(c.a), Json::parse(c.b)), c.equivalent) << c.a << " / " << c.b;
    }
}

}  // namespace

}  // namespace evidence_guards_test
