/*
 * Pins the texts that the error types give for one failure. The bare sentence comes from what(),
 * while printed() puts the kind in front, with the argument's name and value where they were
 * given. Two free functions take any standard exception: printedText gives the printed form, and
 * errorText gives the form for use inside another message, which differs for FormatError. The
 * expected strings are exact, so a change of punctuation fails here.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorsTest, PrintedFormCarriesTheKindsPrefix) {
    struct Case {
        // Exception pointers let one array hold errors of different types. Each is rethrown and
        // caught as std::exception, so printedText has to find the kind from the object itself.
        std::exception_ptr error;
        const char* printed;
    };
    const Case cases[] = {
        {std::make_exception_ptr(nuv::StateError("No node.")), "Bad state: No node."},
        {std::make_exception_ptr(nuv::ArgumentError("PIN must contain 6 to 12 digits.")),
         "Invalid argument(s): PIN must contain 6 to 12 digits."},
        {std::make_exception_ptr(nuv::FormatError("Bad hex.")), "FormatException: Bad hex."},
        {std::make_exception_ptr(std::runtime_error("plain")), "plain"},
    };
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            EXPECT_EQ(nuv::printedText(e), c.printed);
        }
    }
}

TEST(ErrorsTest, WhatIsTheBareSentence) {
    nuv::StateError error("Current PIN is incorrect or temporarily locked.");
    EXPECT_STREQ(error.what(), "Current PIN is incorrect or temporarily locked.");
}

}  // namespace

namespace {

// The prefix depends on what was given: "Invalid argument(s)" without a value, "Invalid argument"
// with one.
TEST(ErrorsTest, ArgumentErrorNamesTheArgumentAndTheValue) {
    using nuv::ArgumentError;
    const ArgumentError named("title", "Must not be empty");
    EXPECT_EQ(named.printed(), "Invalid argument(s) (title): Must not be empty");
    const ArgumentError valued("title", "Must not be empty", ArgumentError::quotedValue("  "));
    EXPECT_STREQ(valued.what(), "Must not be empty");
    EXPECT_EQ(valued.name(), "title");
    EXPECT_EQ(valued.printed(), "Invalid argument (title): Must not be empty: \"  \"");
    EXPECT_EQ(ArgumentError::quotedValue("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
    // The value is printed as passed, so 48 stays bare; quotes appear only when the caller adds
    // them, as quotedValue does.
    const ArgumentError number("period", "Invalid mortal-era evidence.", "48");
    EXPECT_EQ(number.printed(), "Invalid argument (period): Invalid mortal-era evidence.: 48");
}

}  // namespace

namespace {

TEST(ErrorsTest, EmbeddedTextOfEachKind) {
    // Only the format error loses its prefix here; the others read as in their printed form.
    EXPECT_EQ(nuv::errorText(nuv::FormatError("notes must be a string.")), "notes must be a string.");
    EXPECT_EQ(nuv::errorText(nuv::StateError("No node.")), "Bad state: No node.");
    EXPECT_EQ(nuv::errorText(nuv::ArgumentError("title", "Must not be empty", "\"\"")),
              "Invalid argument (title): Must not be empty: \"\"");
    EXPECT_EQ(nuv::errorText(std::runtime_error("plain")), "plain");
}

}  // namespace

namespace {

TEST(ErrorsTest, NamedValueWithoutMessageAndNamedRange) {
    // An empty message drops out together with its colon, leaving name and value.
    EXPECT_EQ(nuv::ArgumentError("inclusionBlockNumber", "", "-1").printed(),
              "Invalid argument (inclusionBlockNumber): -1");
    EXPECT_EQ(nuv::RangeError("decimals", "Not in inclusive range 0..30", "31").printed(),
              "RangeError (decimals): Not in inclusive range 0..30: 31");
    EXPECT_EQ(nuv::RangeError("Input is too long.").printed(), "RangeError: Input is too long.");
}

}  // namespace
