/*
 * Builds JsonValue trees and checks how they compare, how they are navigated and how they print.
 * Equality is strict: member order, the kind of integer and whether a value is held or already
 * expanded all count. Held values keep their C++ type until toJson or expanded asks for the JSON
 * form.
 */
#include "base/errors.h"
#include "scale/json_value.h"

#include <gtest/gtest.h>

namespace {

using namespace nuv;
using namespace nuv::scale;

// Sample type to be held. The tests compare held values, which relies on its operator==, and its
// json function is handed over together with the value.
struct Failure {
    int code;
    bool operator==(const Failure&) const = default;
    static JsonValue json(const Failure& f) { return JsonValue::single("Code", f.code); }
};

TEST(JsonValue, ObjectsKeepInsertionOrder) {
    JsonValue object = JsonValue::Object{};
    object.add("zeta", 1);
    object.add("alpha", 2);
    object.add("mid", 3);
    EXPECT_EQ(object.debugText(), R"({"zeta":1,"alpha":2,"mid":3})");
    // Same members in another order are another value.
    EXPECT_NE(object, JsonValue::object({{"alpha", 2}, {"zeta", 1}, {"mid", 3}}));
    EXPECT_EQ(object.at("alpha").asInt(), 2);
}

TEST(JsonValue, IntegerAndBigIntegerLeavesAreDistinct) {
    // The kind of leaf is part of equality, but signedness is not: 5u equals a signed 5.
    EXPECT_NE(JsonValue(5), JsonValue(BigInt(5)));
    EXPECT_EQ(JsonValue(5u), JsonValue(std::int64_t{5}));
    // The shift is done on a BigInt because shifting a native 64-bit integer by 64 is undefined.
    const BigInt max64 = (BigInt(1) << 64) - 1;
    EXPECT_EQ(JsonValue(max64).asBigInt(), max64);
    EXPECT_EQ(JsonValue(max64).debugText(), "18446744073709551615");
    EXPECT_THROW(JsonValue(5).asBigInt(), FormatError);
    EXPECT_THROW(JsonValue(BigInt(5)).asInt(), FormatError);
}

TEST(JsonValue, HeldValueKeepsItsTypeAndRendersOnRequest) {
    const JsonValue held = JsonValue::single("Err", HeldValue::of(Failure{3}, &Failure::json));
    const auto& err = held.at("Err");
    EXPECT_TRUE(err.isHeld());
    ASSERT_NE(err.held<Failure>(), nullptr);
    EXPECT_EQ(err.held<Failure>()->code, 3);
    // Null, although the code inside Failure is an int: only the held type itself matches.
    EXPECT_EQ(err.held<int>(), nullptr);
    EXPECT_EQ(err.asHeld().toJson(), JsonValue::single("Code", 3));

    // Two separately made holders are equal because their contents are compared, not their
    // addresses.
    EXPECT_EQ(held, JsonValue::single("Err", HeldValue::of(Failure{3}, &Failure::json)));
    EXPECT_NE(held, JsonValue::single("Err", HeldValue::of(Failure{4}, &Failure::json)));
    // The held value is not its JSON form until expanded.
    EXPECT_NE(held, JsonValue::single("Err", JsonValue::single("Code", 3)));
    EXPECT_EQ(held.expanded(), JsonValue::single("Err", JsonValue::single("Code", 3)));
}

TEST(JsonValue, NavigationFailsClearly) {
    const JsonValue value = JsonValue::object({{"list", JsonValue::list({1, "two", nullptr})}, {"flag", true}});
    EXPECT_EQ(value.at("list")[1].asString(), "two");
    EXPECT_TRUE(value.at("list")[2].isNull());
    EXPECT_EQ(value.at("list").size(), 3u);
    // find reports a missing member with null, whereas at throws.
    EXPECT_EQ(value.find("missing"), nullptr);
    EXPECT_THROW(value.at("missing"), FormatError);
    EXPECT_THROW(value.at("list")[3], RangeError);
    EXPECT_THROW(value.at("flag").asString(), FormatError);
    // The object has two members, so there is no single one to return.
    EXPECT_THROW(value.onlyMember(), FormatError);
    EXPECT_EQ(JsonValue::single("Id", 1).onlyMember().first, "Id");
}

TEST(JsonValue, BytesAreListsOfIntegers) {
    const Bytes bytes = {0, 127, 255};
    EXPECT_EQ(JsonValue::bytes(bytes), JsonValue::list({0, 127, 255}));
}

TEST(JsonValue, DebugTextEscapesStrings) {
    EXPECT_EQ(JsonValue("a\"b\\c\n\x01").debugText(), R"("a\"b\\c\n\u0001")");
}

}  // namespace
