// The one reader of JSON text: the bound on nesting, the two sets of rules
// and the refusals in the program's own words.

#include "base/json_text.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace

}  // namespace json_text_test
