/*
 * Checks the conversion between decimal text and whole numbers of the smallest unit, in both
 * directions. Tables pair each text with its expected value, and a text that is no amount must
 * come back as an empty optional, not as zero. The last test feeds formatted text back to the
 * parser, so a change to either function has to keep the two in step.
 */
#include "wallet/amounts.h"

#include <gtest/gtest.h>

namespace amounts_test {

namespace {

using nuv::wallet::Amount;
using nuv::wallet::formatNuv;
using nuv::wallet::parseNuvToUnits;

const Amount kUnit = nuv::wallet::kNuvUnit();

TEST(NuvAmountsTest, ParsesAcceptedForms) {
    struct Case {
        const char* text;
        Amount units;
    };
    // One kUnit is 10^18 smallest units, so a fraction has up to 18 digits that count. The largest
    // value here is 2^128 - 1, with 21 whole digits and 18 decimals. Leading zeros do not count
    // towards the limit on whole digits, as the long padded spelling of 12 shows.
    const Case cases[] = {
        {"1.5", kUnit * 3 / 2},
        {"1", kUnit},
        {"1.", kUnit},
        {".5", kUnit / 2},
        {".", 0},
        {"-", 0},
        {"  2.25 ", kUnit * 9 / 4},
        {"-0.25", -kUnit / 4},
        {"007", kUnit * 7},
        {"010.010", kUnit * 10 + kUnit / 100},  // leading zeros are decimal, never octal
        {"1.0000000000000000009", kUnit},       // 19th digit cut, not rounded
        {"0.0000000000000000009", 0},
        {"0.000000000000000001", 1},
        {"340282366920938463463.374607431768211455", Amount("340282366920938463463374607431768211455")},
        {"000000000000000000000000000000000000012", kUnit * 12},
    };
    for (const auto& c : cases) {
        const auto parsed = parseNuvToUnits(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.units) << c.text;
    }
}

TEST(NuvAmountsTest, RefusesOtherForms) {
    for (const char* text : {"", "   ", "+1", "1,5", "1e5", "--1", "1.2.3", "1 000", "- 1", "abc",
                             "0x10", "\xd9\xa1",  // ARABIC-INDIC DIGIT ONE
                             "1.-5"}) {
        EXPECT_FALSE(parseNuvToUnits(text).has_value()) << text;
    }
    // More whole digits than any 128-bit balance has (21): not an amount, and
    // not read digit by digit (that was quadratic in the length).
    for (const std::string& text : {std::string(22, '9'), std::string(400000, '7'), "-" + std::string(100000, '1')}) {
        EXPECT_FALSE(parseNuvToUnits(text).has_value()) << text.size();
    }
}

TEST(NuvAmountsTest, FormatsExactlyAndRoundTrips) {
    struct Case {
        std::optional<Amount> units;
        const char* text;
    };
    const Case cases[] = {
        {Amount(1), "0.000000000000000001"},
        {kUnit, "1"},
        {kUnit * 3 / 2, "1.5"},
        {-kUnit / 4, "-0.25"},
        {Amount(0), "0"},
        {std::nullopt, "0"},
        {kUnit * 1000000 + 10, "1000000.00000000000000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNuv(c.units), c.text);
        // An absent amount is shown as 0, which parses to zero and not to an empty optional, so it
        // is left out of the round trip.
        if (c.units) {
            EXPECT_EQ(parseNuvToUnits(formatNuv(c.units)), c.units) << c.text;
        }
    }
}

}  // namespace

}  // namespace amounts_test
