#include "predictions/safe_map.h"
#include "base/utf_text.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace safe_map_test {

namespace {

using nuv::predictions::Json;
using namespace nuv::predictions;
using nuv::isValidUtf8;
using nuv::utf16Length;
using nuv::utf16Prefix;
using nuv::validUtf8;

const std::string kHex64(64, 'a');

std::string words(int count, const std::string& separator = " ") {
    static const char* pool[] = {"abandon", "ability", "able",  "about",  "above",  "absent",
                                 "absorb",  "abstract", "absurd", "abuse", "access", "accident"};
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? separator : "") + std::string(pool[i % 12]);
    return out;
}

struct RedactionCase {
    const char* name;
    std::string key;
    Json value;
    bool redacted;
};

TEST(SafeMapTest, RedactsSensitiveKeysAndSensitiveLookingValues) {
    const std::vector<RedactionCase> cases = {
        {"pin upper", "PIN", "1234", true},
        {"pin mixed", "Pin", "1234", true},
        {"api-key number", "api-key", 7, true},
        {"API_KEY null", "API_KEY", nullptr, true},
        {"apiKey nested object", "apiKey", Json{{"a", 1}}, true},
        {"label in a note", "note", "keep the seed phrase offline", true},
        {"label my PIN", "note", "My PIN", true},
        {"label seed_phrase", "note", "seed_phrase", true},
        {"label inside a word: spinach", "note", "spinach", false},
        {"label inside a word: pinned", "note", "pinned", false},
        {"label credentials", "note", "bad credentials.", true},
        {"hex under blockHash", "blockHash", "0x" + kHex64, false},
        {"hex under txHashes", "txHashes", kHex64, false},
        {"hex under submitter", "submitter", "0x" + kHex64, false},
        {"hex under value", "value", "0x" + kHex64, true},
        {"hex under signer", "signer", "0x" + kHex64, true},
        {"hex without prefix", "value", std::string(128, 'F'), true},
        {"63 hex digits", "value", "0x" + std::string(63, 'a'), false},
        {"129 hex digits", "value", std::string(129, 'a'), false},
        {"upper-case 0X prefix", "value", "0X" + kHex64, false},
        {"hex with blanks around", "value", "  0x" + kHex64 + "\n", true},
        {"twelve words", "memo", words(12), true},
        {"twenty-four words, several spaces", "memo", words(24, "   "), true},
        {"twelve words, tab and no-break space", "memo", words(6, "\t") + "\xc2\xa0" + words(6, "\t"), true},
        {"eleven words", "memo", words(11), false},
        {"twelve words, one capitalised", "memo", "Abandon " + words(11), true},
        {"twelve words in capitals", "memo",
         "BOTTOM DRIVE OBEY LAKE CURTAIN SMOKE BASKET HOLD RACE LONELY FIT WALK", true},
        {"twelve words, one with a digit", "memo", "abandon1 " + words(11), false},
        {"twelve words, one too long", "memo", words(11) + " abcdefghijklm", false},
        {"uri with user info", "endpoint", "https://user:secret@example.com/x", true},
        {"wss uri without user info", "endpoint", "wss://node.example.com:443/rpc", false},
        {"user info after a slash is a path", "endpoint", "https://example.com/a@b", false},
        {"query token", "endpoint", "https://example.com/?a=1&token=abc", true},
        {"query Access-Token", "endpoint", "https://example.com/?Access-Token=abc", true},
        {"query tokens is another name", "endpoint", "https://example.com/?tokens=abc", false},
    };
    for (const auto& c : cases) {
        Json map = Json::object();
        map[c.key] = c.value;
        const Json safe = safeMap(map);
        ASSERT_EQ(safe.size(), 1u) << c.name;
        EXPECT_EQ(safe.begin().key(), c.key) << c.name;
        if (c.redacted) {
            EXPECT_EQ(safe[c.key], "[REDACTED]") << c.name;
        } else {
            EXPECT_EQ(safe[c.key], c.value) << c.name;
        }
    }
}

TEST(SafeMapTest, KeepsKeyOrderAndNormalisesValues) {
    Json nested = Json::object();
    nested["password"] = "hunter2";
    nested["count"] = 3;
    Json map = Json::object();
    map["z"] = "  padded  ";
    map["amount"] = bigIntegerJson(nuv::scale::BigInt("1000000000000000000"));
    map["nested"] = nested;
    map["list"] = Json::array({"ok", words(12), 5});
    map["a"] = true;
    const Json safe = safeMap(map);
    EXPECT_EQ(safe.dump(),
              R"({"z":"  padded  ","amount":"1000000000000000000","nested":{"password":"[REDACTED]","count":3},)"
              R"("list":["ok","[REDACTED]",5],"a":true})");
    EXPECT_EQ(safeMap(safe), safe);
}

TEST(SafeMapTest, BigIntegersAreNeverRedactedButTheSameDigitsAsTextAre) {
    const std::string digits(70, '7');
    Json map = Json::object();
    map["big"] = bigIntegerJson(nuv::scale::BigInt(digits));
    map["text"] = digits;
    const Json safe = safeMap(map);
    EXPECT_EQ(safe["big"], digits);
    EXPECT_EQ(safe["text"], "[REDACTED]");
}

TEST(SafeMapTest, InvalidUtf8InKeysAndValuesBecomesReplacementCharacters) {
    Json map = Json::object();
    map["k\xff"] = "bad \xc3 tail \xed\xa0\x80";
    const Json safe = safeMap(map);
    // The JSON writer throws on invalid UTF-8; the safe map never needs it to.
    EXPECT_EQ(safe.dump(), "{\"k\xef\xbf\xbd\":\"bad \xef\xbf\xbd tail \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"}");
}

TEST(SafeMapTest, RefusesWhatIsNotAMap) {
    EXPECT_THROW(safeMap(Json::array()), nuv::ArgumentError);
}

TEST(SafeMapTest, KeyNormalForm) {
    EXPECT_EQ(normalizedKey("Api-Key"), "apikey");
    EXPECT_EQ(normalizedKey("PIN code"), "pincode");
    EXPECT_EQ(normalizedKey("P\xc4\xb0N"), "pin");  // capital I with dot lower-cases to i
    EXPECT_TRUE(isSensitiveKey("Client_Secret"));
    EXPECT_FALSE(isPublicContextKey(std::nullopt));
    EXPECT_TRUE(isPublicContextKey("Public-Key"));
    EXPECT_TRUE(isPublicContextKey("genesis_hash"));
    EXPECT_FALSE(isPublicContextKey("hashed"));
}

TEST(SafeErrorTextTest, OneLineCutAtTheLimitWithoutSplittingACharacter) {
    EXPECT_EQ(safeErrorText(std::string_view("first line\r\n\r\nsecond\nthird \r")), "first line second third");
    const std::string exact(200, 'x');
    EXPECT_EQ(safeErrorText(std::string_view(exact)), exact);
    EXPECT_EQ(safeErrorText(std::string_view(exact + "y")), exact + "...");

    // An emoji takes two UTF-16 units; at units 200 and 201 it is left out whole.
    const std::string emoji = "\xf0\x9f\x98\x80";
    const std::string text = std::string(199, 'x') + emoji + "tail";
    const std::string cut = safeErrorText(std::string_view(text));
    EXPECT_EQ(cut, std::string(199, 'x') + "...");
    // A three-byte character at unit 200 is kept whole.
    const std::string euro = "\xe2\x82\xac";
    EXPECT_EQ(safeErrorText(std::string_view(std::string(199, 'x') + euro + "tail")),
              std::string(199, 'x') + euro + "...");

    const std::string note = safeErrorText(std::string_view(std::string(300, 'n')), kNoteCut);
    EXPECT_EQ(note, std::string(240, 'n') + "\xe2\x80\xa6");
    EXPECT_TRUE(isValidUtf8(safeErrorText(std::string_view("\xff\xfe broken"))));
}

TEST(SafeErrorTextTest, UsesTheFailuresOwnText) {
    EXPECT_EQ(safeErrorText(nuv::StateError("Node\nunreachable.")), "Bad state: Node unreachable.");
    EXPECT_EQ(safeErrorText(nuv::FormatError("Bad bytes.")), "Bad bytes.");
    EXPECT_EQ(safeErrorText(std::make_exception_ptr(nuv::ArgumentError("amount", "Too small.", "\"0\""))),
              "Invalid argument (amount): Too small.: \"0\"");
    EXPECT_EQ(safeErrorText(std::make_exception_ptr(42)), "Unknown error");
}

TEST(Utf8TextTest, RepairsIllFormedSequencesOnly) {
    const std::string fffd = "\xef\xbf\xbd";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc0\x80", fffd + fffd},                // overlong
        {"\xed\xa0\x80", fffd + fffd + fffd},      // a surrogate
        {"a\xe2\x82", "a" + fffd},                 // cut short: one maximal subpart
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\x80x", fffd + "x"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(validUtf8(in), out);
        EXPECT_TRUE(isValidUtf8(validUtf8(in)));
    }
    EXPECT_EQ(utf16Length("a\xc3\xa9\xf0\x9f\x98\x80"), 4u);
    EXPECT_EQ(utf16Prefix("ab\xf0\x9f\x98\x80", 3), "ab");
}

}  // namespace

}  // namespace safe_map_test
