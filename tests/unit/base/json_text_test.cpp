// The one reader of JSON text: the bound on nesting, the two sets of rules,
// the refusals in the program's own words, and a cost in proportion to the
// text whatever its shape (a hostile shape read by a quadratic reader runs
// into the test's time-out); values moved, never copied, into the tree; and
// the index of an object's keys, whose hash no text can aim at.

#include "base/json_object_builder.h"
#include "base/json_text.h"
#include "base/keyed_hash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace json_text_test {

namespace {

using nuv::JsonReadRules;
using Json = nlohmann::ordered_json;

std::string refusal(const std::string& text, const JsonReadRules& rules = {}) {
    try {
        nuv::readJsonText(text, rules);
    } catch (const nuv::JsonTooDeepError& e) {
        return std::string("too deep: ") + e.what();
    } catch (const nuv::JsonTextError& e) {
        return e.what();
    }
    return "no refusal";
}

std::string nested(std::size_t levels, const std::string& inside = "") {
    return std::string(levels, '[') + inside + std::string(levels, ']');
}

TEST(JsonTextTest, NestingUpToTheBoundIsReadAndDeeperIsRefusedBeforeItIsBuilt) {
    const JsonReadRules three{.maxNesting = 3};
    EXPECT_EQ(nuv::readJsonText(nested(3), three), Json::parse("[[[]]]"));
    EXPECT_EQ(nuv::readJsonText(R"({"a":[{"b":1}]})", three), Json::parse(R"({"a":[{"b":1}]})"));
    const std::string tooDeep = "too deep: the JSON text nests deeper than 3 levels.";
    EXPECT_EQ(refusal(nested(4), three), tooDeep);
    EXPECT_EQ(refusal(R"({"a":[{"b":[]}]})", three), tooDeep);
    // Brackets inside strings do not nest; text that breaks off deeper than
    // the bound is too deep whatever else is wrong with it.
    EXPECT_EQ(refusal(R"(["[[[[", "{{{{"])", three), "no refusal");
    EXPECT_EQ(refusal("[x" + std::string(9, '['), three), tooDeep);
    EXPECT_EQ(refusal(std::string(100'000, '[')), "too deep: the JSON text nests deeper than 512 levels.");
    EXPECT_EQ(refusal(nested(512)), "no refusal");
}

TEST(JsonTextTest, RefusalsSayWhatIsWrongAndWhere) {
    const struct {
        const char* text;
        const char* refusal;
    } cases[] = {
        {"", "the JSON text is empty."},
        {" \n\t", "the JSON text is empty."},
        {"nul", "the JSON text ends before its value does (line 1, column 4)."},
        {"[1,\n  2,,3]", "the JSON text is malformed at line 2, column 5."},
        {"{\"a\":1}\n}", "the JSON text is malformed at line 2, column 1."},
        {"[1e999]", "the number 1e999 is out of range."},
        {"[\"\x01\"]", "the JSON text is malformed at line 1, column 3."},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.refusal) << c.text;
}

TEST(JsonTextTest, AsWrittenRefusesWhatAJsonWriterNeverWrites) {
    const JsonReadRules asWritten{.asWritten = true};
    // As a JSON parser reads it: the mark skipped, the last value of a key in
    // the place of its first.
    EXPECT_EQ(nuv::readJsonText("\xEF\xBB\xBF[1]"), Json::parse("[1]"));
    EXPECT_EQ(nuv::readJsonText(R"({"a":1,"b":2,"a":3})").dump(), R"({"a":3,"b":2})");
    std::string many = "{";
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    EXPECT_EQ(nuv::readJsonText(many + R"("k3":"again"})").at("k3"), "again");

    EXPECT_EQ(refusal("\xEF\xBB\xBF[1]", asWritten), "a UTF-8 byte-order mark precedes the JSON text.");
    EXPECT_EQ(refusal(R"({"a":1,"b":2,"a":3})", asWritten), R"(the key "a" appears twice in one object.)");
    EXPECT_EQ(refusal(many + R"("k3":"again"})", asWritten), R"(the key "k3" appears twice in one object.)");
    EXPECT_EQ(refusal(R"([{"a":1},{"a":2}])", asWritten), "no refusal");
}

TEST(JsonTextTest, WideIntegersAreKeptExactlyWhenTheReaderAsks) {
    const std::string wide = "340282366920938463463374607431768211455";
    EXPECT_TRUE(nuv::readJsonText("[" + wide + "]")[0].is_number_float());
    const JsonReadRules exact{.wideInteger = [](std::string_view literal) { return Json("exact " + std::string(literal)); }};
    EXPECT_EQ(nuv::readJsonText("[" + wide + ",-" + wide + ",1.5,7]", exact),
              Json::parse("[\"exact " + wide + "\",\"exact -" + wide + "\",1.5,7]"));
}

TEST(JsonTextTest, EachKeyGivenTwiceCostsNoMoreThanItsText) {
    // 300,000 keys, then each again (7 MB): the second values stand in the
    // places of the first, in the order of the first.
    constexpr int kKeys = 300'000;
    std::string text = "{";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kKeys; ++i) text += "\"key" + std::to_string(i) + "\":" + std::to_string(i + round * kKeys) + ",";
    }
    text.back() = '}';
    const Json value = nuv::readJsonText(text);
    ASSERT_EQ(value.size(), std::size_t(kKeys));
    int i = 0;
    for (const auto& [key, member] : value.items()) {
        ASSERT_EQ(key, "key" + std::to_string(i)) << i;
        ASSERT_EQ(member, i + kKeys) << key;
        ++i;
    }
    EXPECT_EQ(refusal(text, {.asWritten = true}), R"(the key "key0" appears twice in one object.)");

    // Around the size from which an object's keys are indexed.
    for (const int members : {7, 8, 9, 33}) {
        std::string small = "{";
        for (int k = 0; k < members; ++k) small += "\"" + std::to_string(k) + "\":" + std::to_string(k) + ",";
        small += "\"0\":\"first\",\"" + std::to_string(members - 1) + "\":\"last\"}";
        const Json read = nuv::readJsonText(small);
        EXPECT_EQ(read.size(), std::size_t(members)) << members;
        EXPECT_EQ(read.begin().value(), "first") << members;
        EXPECT_EQ(read.back(), "last") << members;
        EXPECT_EQ(refusal(small, {.asWritten = true}), R"(the key "0" appears twice in one object.)") << members;
    }
}

// A wide integer read as a string that keeps room for far more than its
// text: a copy of a string keeps no such room, so a value made here shows in
// the tree whether it was ever copied on its way there.
constexpr std::size_t kRoom = 4096;
constexpr const char* kWide = "340282366920938463463374607431768211455";

Json roomyString(std::string_view literal) {
    std::string text;
    text.reserve(kRoom);
    text = literal;
    return Json(std::move(text));
}

// How many of the tree's roomy strings were copied, of how many.
std::pair<int, int> copiedOfRoomy(const Json& value) {
    int copied = 0, all = 0;
    const std::function<void(const Json&)> walk = [&](const Json& v) {
        if (v.is_string() && v == kWide) {
            ++all;
            copied += v.get_ref<const std::string&>().capacity() < kRoom ? 1 : 0;
        }
        if (v.is_structured()) {
            for (const Json& inner : v) walk(inner);
        }
    };
    walk(value);
    return {copied, all};
}

TEST(JsonTextTest, ObjectsThatGrowAroundADeepValueDoNotCopyIt) {
    // 511 nested objects, each of 33 members, the first holding the next
    // level, the deepest over 300,000 one-letter strings (1.7 MB) after a
    // value that shows a copy.
    constexpr int kLevels = 511;
    constexpr int kStrings = 300'000;
    std::string text;
    for (int level = 0; level < kLevels; ++level) text += "{\"next\":";
    text += "[" + std::string(kWide) + ",";
    for (int i = 0; i < kStrings; ++i) text += "\"a\",";
    text.back() = ']';
    std::string members;
    for (int m = 0; m < 32; ++m) members += ",\"m" + std::to_string(m) + "\":" + std::to_string(m);
    for (int level = 0; level < kLevels; ++level) text += members + "}";

    const Json value = nuv::readJsonText(text, {.asWritten = true, .wideInteger = roomyString});
    const Json* level = &value;
    for (int depth = 0; depth < kLevels; ++depth) {
        ASSERT_EQ(level->size(), 33u) << depth;
        ASSERT_EQ(level->begin().key(), "next") << depth;
        ASSERT_EQ(level->back(), 31) << depth;
        level = &level->begin().value();
    }
    ASSERT_EQ(level->size(), std::size_t(kStrings) + 1);
    EXPECT_EQ(level->back(), "a");
    const auto [copied, all] = copiedOfRoomy(*level);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(copied, 0) << "the deepest array was copied on its way up";
}

TEST(JsonTextTest, ValuesAreMovedIntoTheTreeNeverCopied) {
    const JsonReadRules roomy{.wideInteger = roomyString};
    const std::string w = kWide;
    // Six levels around a deep array, objects and arrays in turn, each
    // holding the next level first; the objects of 34 members (grown several
    // times around their first, indexed, "w" given twice).
    std::string text = "[" + w + ",[" + w + "],{\"w\":" + w + "}";
    for (int i = 0; i < 40; ++i) text += ",\"a\"";
    text += "]";
    std::string members;
    for (int m = 0; m < 32; ++m) members += ",\"m" + std::to_string(m) + "\":" + std::to_string(m);
    for (int level = 0; level < 6; ++level) {
        text = level % 2 == 0 ? "{\"next\":" + text + ",\"w\":" + w + members + ",\"w\":" + w + "}"
                              : "[" + text + "," + w + "]";
    }
    const struct {
        std::string text;
        int values;
    } cases[] = {{w, 1}, {"[" + w + "]", 1}, {"{\"w\":" + w + "}", 1}, {text, 9}};
    for (const auto& c : cases) {
        const auto [copied, all] = copiedOfRoomy(nuv::readJsonText(c.text, roomy));
        EXPECT_EQ(all, c.values) << c.text.substr(0, 80);
        EXPECT_EQ(copied, 0) << copied << " of " << all << " values were copied on their way into the tree of "
                             << c.text.substr(0, 80);
    }
}

// `count` keys whose hashes end in the same `bits` bits (all ones): they land
// in the last slot of a table of 2^bits slots, and of every smaller one.
std::vector<std::string> keysLandingTogether(std::size_t count, int bits,
                                             const std::function<std::uint64_t(const std::string&)>& hash) {
    const std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
    std::vector<std::string> keys;
    for (std::uint64_t i = 0; keys.size() < count; ++i) {
        std::string key = "k" + std::to_string(i);
        if ((hash(key) & mask) == mask) keys.push_back(std::move(key));
    }
    return keys;
}

// The steps an index takes to add the keys and then find each again, and
// whether each was found at its own place.
std::pair<std::size_t, bool> stepsToAddAndFind(const std::vector<std::string>& keys) {
    nuv::JsonObjectBuilder members;
    bool found = true;
    for (std::string key : keys) found = members.findOrAdd(key) == nuv::JsonObjectBuilder::npos && found;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::string key = keys[i];
        found = members.findOrAdd(key) == i && found;
    }
    return {members.stepsTaken(), found && members.size() == keys.size()};
}

TEST(JsonTextTest, TheKeyIndexHashesUnderAKeyOfTheProcess) {
    // 200 keys end in a table of 512 slots; they land together in any table
    // of up to 1024. Spread, adding them and finding each again steps over
    // 100 to 400 taken slots; landing together, over 200 * 200 / 2 to add
    // them alone.
    constexpr std::size_t kKeys = 200;
    constexpr int kBits = 10;
    constexpr std::size_t kSpread = 10 * kKeys, kTogether = kKeys * kKeys / 4;

    // Aimed at this process's own hash, they do land together, and are found
    // all the same: the index hashes with keyedHash and nothing else.
    const auto aimed = keysLandingTogether(kKeys, kBits, [](const std::string& k) { return nuv::keyedHash(k); });
    const auto [aimedSteps, aimedFound] = stepsToAddAndFind(aimed);
    EXPECT_TRUE(aimedFound);
    EXPECT_GE(aimedSteps, kTogether) << "keys that land together under keyedHash do not in the index";
    std::string text = "{";
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < kKeys; ++i) {
            text += "\"" + aimed[i] + "\":" + std::to_string(i + round * kKeys) + ",";
        }
    }
    text.back() = '}';
    const Json read = nuv::readJsonText(text);
    ASSERT_EQ(read.size(), kKeys);
    EXPECT_EQ(read.begin().key(), aimed.front());
    EXPECT_EQ(read.back(), 2 * kKeys - 1);
    EXPECT_EQ(refusal(text, {.asWritten = true}), "the key \"" + aimed.front() + "\" appears twice in one object.");

    // Aimed at a fixed key, they spread.
    nuv::SipHashKey authors{};
    for (std::size_t i = 0; i < authors.size(); ++i) authors[i] = std::uint8_t(i);
    const struct {
        const char* name;
        nuv::SipHashKey key;
    } fixedKeys[] = {{"zero", {}}, {"00..0f", authors}};
    for (const auto& fixed : fixedKeys) {
        const auto keys =
            keysLandingTogether(kKeys, kBits, [&](const std::string& k) { return nuv::sipHash24(fixed.key, k); });
        const auto [steps, found] = stepsToAddAndFind(keys);
        EXPECT_TRUE(found) << fixed.name;
        EXPECT_LE(steps, kSpread) << "keys that land together under the fixed key " << fixed.name
                                  << " land together in the index too";
    }
}

TEST(JsonTextTest, EachProcessDrawsAHashKeyOfItsOwn) {
    // A "threadsafe" death test starts this program again and runs this test
    // up to the statement below: the second process finds the first one's
    // hash in the environment and exits with 0 only when its own differs.
    constexpr const char* kFirst = "NUV_TEST_FIRST_PROCESS_HASH";
    const std::string mine = std::to_string(nuv::keyedHash("the same text"));
    const bool first = std::getenv(kFirst) == nullptr;
    if (first) {
        ASSERT_EQ(::setenv(kFirst, mine.c_str(), 1), 0);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(mine == std::getenv(kFirst) ? 1 : 0), testing::ExitedWithCode(0), "")
        << "a second process hashes text as this one does: its key was not drawn at random";
    if (first) ::unsetenv(kFirst);
}

TEST(JsonTextTest, TheKeyedHashIsSipHash24) {
    // The reference vector of SipHash's authors: key 00..0f, message 00..0e.
    nuv::SipHashKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::uint8_t(i);
    std::string message;
    for (char c = 0; c < 15; ++c) message += c;
    EXPECT_EQ(nuv::sipHash24(key, message), 0xa129ca6149be45e5ULL);
    EXPECT_EQ(nuv::sipHash24(key, ""), 0x726fdb47dd0e0e31ULL);
}

}  // namespace

}  // namespace json_text_test
