// Outside words made fit to show and log: escapes, the cut and its mark.
#include "base/utf_text.h"

#include <QChar>

#include <gtest/gtest.h>

#include <string>

namespace nuv {
namespace {

std::string mark(std::size_t limit) { return "\u2026 (cut after " + std::to_string(limit) + " characters)"; }

TEST(OutsideTextTest, WritesOutInvisibleCharactersAndKeepsOneLine) {
    static constexpr char kNul[] = "before\0after";
    const struct {
        std::string in, out;
    } cases[] = {
        {"bidi \u202E" "evil\u202C done", "bidi \\u202Eevil\\u202C done"},
        {std::string(kNul, sizeof kNul - 1), "before\\u0000after"},
        {"\x1b[31mred\x1b[0m", "\\u001B[31mred\\u001B[0m"},
        {"v\x0b" "f\x0c" "c1\u0085ls\u2028ps\u2029", "v\\u000Bf\\u000Cc1\\u0085ls\\u2028ps\\u2029"},
        {"tag\U000E0001zw\u200Bsh\u00ADbom\uFEFF", "tag\\uE0001zw\\u200Bsh\\u00ADbom\\uFEFF"},
        {"  one\r\n\r\ntwo\nthree  \n", "one two three"},
        {"<b>bold</b> & <img src=\"http://x/\">", "<b>bold</b> & <img src=\"http://x/\">"},
        {"bad \xff\xfe bytes \xe2\x82", "bad \uFFFD\uFFFD bytes \uFFFD"},
        {"a\\u0000 stays", "a\\u0000 stays"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outsideText(c.in), c.out) << c.in;
        EXPECT_EQ(outsideText(c.out), c.out) << "made again: " << c.out;
    }
}

TEST(OutsideTextTest, CutsAtTheLimitOnABoundaryAndMarksTheCut) {
    const struct {
        const char* name;
        std::string in;
        std::size_t limit;
        std::string out;
    } cases[] = {
        {"within the limit", std::string(200, 'a'), 200, std::string(200, 'a')},
        {"one beyond", std::string(201, 'a'), 200, std::string(200, 'a') + mark(200)},
        {"a million", std::string(1'000'000, 'a'), 2000, std::string(2000, 'a') + mark(2000)},
        // An escape is kept whole or not at all.
        {"an escape across the limit", "abcd\u202E", 6, "abcd" + mark(6)},
        {"an escape at the limit", "a\u202E" "b", 7, "a\\u202E" + mark(7)},
        // A character outside the BMP counts two units and is never split.
        {"a pair across the limit", "ab\U0001F600", 3, "ab" + mark(3)},
        {"spaces before the cut go", "ab   " + std::string(10, 'c'), 3, "ab" + mark(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string once = outsideText(c.in, c.limit);
        EXPECT_EQ(once, c.out);
        EXPECT_EQ(outsideText(once, c.limit), once) << "a cut text made again keeps its mark";
    }
    // Cut again to a smaller bound: the screen's share of the log's text.
    const std::string logged = outsideText(std::string(5000, 'x'), kLoggedOutsideChars);
    EXPECT_EQ(outsideText(logged, kShownOutsideChars), std::string(200, 'x') + mark(200));
}

// A block (a JSON text) keeps its lines and indentation; everything else
// invisible is written out, and the whole is cut as one line is.
TEST(OutsideTextTest, ABlockKeepsItsLinesAndIndentation) {
    EXPECT_EQ(outsideBlock("{\n  \"name\": \"\u202Eevil\u2028\"\n}"), "{\n  \"name\": \"\\u202Eevil\\u2028\"\n}");
    EXPECT_EQ(outsideBlock("a\r\nb\tc"), "a\\u000D\nb\\u0009c");
    EXPECT_EQ(outsideBlock(std::string(30'000, '\n'), 100), std::string(100, '\n') + mark(100));
}

// The table of invisible characters against Qt's Unicode data: every
// control, format and separator character Qt knows is written out, and
// nothing that Qt places in another category (characters that Qt's older
// Unicode version has not assigned yet aside).
TEST(OutsideTextTest, InvisibleCharactersAreThoseOfTheUnicodeCategories) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QChar::Category category = QChar::category(c);
        const bool invisible = category == QChar::Other_Control || category == QChar::Other_Format ||
                               category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        if (invisible) {
            ASSERT_TRUE(isInvisible(c)) << std::hex << std::uint32_t(c);
        } else if (category != QChar::Other_NotAssigned) {
            ASSERT_FALSE(isInvisible(c)) << std::hex << std::uint32_t(c);
        }
    }
}

}  // namespace
}  // namespace nuv
