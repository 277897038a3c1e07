// Exact numbers, result-type checks and error texts of the RPC layer.
#include "rpc/rpc_big_integer.h"
#include "rpc/rpc_checks.h"
#include "rpc/rpc_errors.h"
#include "rpc/rpc_json.h"

#include <gtest/gtest.h>

#include <string>

namespace nuv::rpc {
namespace {

// Expected values are built straight from their decimal text and do not pass through the JSON
// readers under test.
BigUint big(const char* decimal) {
    return BigUint(decimal);  // test constants never start with 0
}

// Parses text that must be valid. A failed parse is recorded with EXPECT_TRUE, since ASSERT_TRUE
// needs a function returning void, and the test goes on with a null Json instead of reading an
// empty optional.
Json parsed(const std::string& text) {
    auto value = parseRpcJson(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Json());
}

TEST(RpcJson, IntegerLiteralsOfEverySizeReadExactly) {
    struct Case {
        const char* literal;
        const char* expected;
    };
    // The rows sit on both sides of the native limits: 18446744073709551615 is the last value a
    // 64-bit unsigned integer can hold, and from 18446744073709551616 on the parser has to keep
    // the number in another form. The readers must not let the caller notice that change.
    const Case cases[] = {
        {"0", "0"},
        {"9007199254740993", "9007199254740993"},                                // 2^53 + 1: lost in a double
        {"18446744073709551615", "18446744073709551615"},                        // 2^64 - 1
        {"18446744073709551616", "18446744073709551616"},                        // 2^64
        {"340282366920938463463374607431768211455", "340282366920938463463374607431768211455"},  // u128 max
        {"123456789012345678901234567890123456789012345678901234567890",
         "123456789012345678901234567890123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        // The literal is spliced in without quotes, so the parser meets a JSON number here and not
        // a string of digits.
        Json value = parsed(std::string("{\"fee\":") + c.literal + "}");
        EXPECT_TRUE(isJsonInteger(value["fee"])) << c.literal;
        EXPECT_EQ(readUnsignedBigInt(value["fee"], "fee"), big(c.expected)) << c.literal;
    }
}

TEST(RpcJson, BigLiteralsPrintBackUnchangedAndAreNoOtherType) {
    // The first number is 2^128 and the second lies below the smallest 64-bit signed integer, so
    // neither fits a native JSON integer. The text has no spaces and its keys are in alphabetical
    // order, so it can be compared with the compact dump byte for byte.
    const std::string text =
        R"({"a":340282366920938463463374607431768211456,"b":-99999999999999999999,"c":[1.5,"x",null]})";
    Json value = parsed(text);
    EXPECT_EQ(dumpRpcJson(value), text);
    EXPECT_TRUE(isBigIntegerLiteral(value["a"]));
    EXPECT_EQ(bigIntegerLiteralText(value["b"]), "-99999999999999999999");
    // A big literal answers no to both is_string and is_number. Code that has to accept integers
    // of every size must therefore ask isJsonInteger or isBigIntegerLiteral instead of relying on
    // the usual type checks.
    EXPECT_FALSE(value["a"].is_string());
    EXPECT_FALSE(value["a"].is_number());
    EXPECT_FALSE(tryReadUnsignedBigInt(value["b"]).has_value());  // negative
    EXPECT_TRUE(value["c"][0].is_number_float());                    // real floats stay floats

    // Built from a value, it takes the same forms.
    EXPECT_EQ(dumpRpcJson(bigIntegerJson(big("340282366920938463463374607431768211456"))),
              "340282366920938463463374607431768211456");
    // 7 fits in 64 bits, so it becomes an ordinary unsigned number, while 2^128 above becomes a
    // big literal. The size of the value alone picks the form.
    EXPECT_TRUE(bigIntegerJson(BigUint(7)).is_number_unsigned());
}

TEST(RpcJson, UnsignedReaderAcceptsOnlyIntegersDecimalAndHexText) {
    struct Case {
        Json value;
        // An empty expected value means that the reader must refuse the row.
        std::optional<const char*> expected;
    };
    // The JSON type counts, not only the value: 1.0 is refused although it is whole. Text is
    // either plain decimal digits or a lowercase 0x followed by at least one hex digit of either
    // case, without sign or space. So "0x1f" gives 1 * 16 + 15 = 31, and 32 digits F give 2^128 -
    // 1. One digit more than kMaxDecimalDigits or kMaxHexDigits is refused.
    const Case cases[] = {
        {Json(42), "42"},
        {Json("1000000000000000000000"), "1000000000000000000000"},
        {Json("007"), "7"},  // decimal, not octal
        {Json("0x1f"), "31"},
        {Json("0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), "340282366920938463463374607431768211455"},
        {Json(-1), std::nullopt},
        {Json(1.0), std::nullopt},
        {Json(1e30), std::nullopt},
        {Json(""), std::nullopt},
        {Json("0x"), std::nullopt},
        {Json("0X1f"), std::nullopt},
        {Json(" 12"), std::nullopt},
        {Json("+12"), std::nullopt},
        {Json("12a"), std::nullopt},
        {Json("0x1g"), std::nullopt},
        {Json(std::string(nuv::kMaxDecimalDigits + 1, '9')), std::nullopt},
        {Json("0x" + std::string(nuv::kMaxHexDigits + 1, 'f')), std::nullopt},
        {Json(true), std::nullopt},
        {Json(nullptr), std::nullopt},
        {Json::array({1}), std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = tryReadUnsignedBigInt(c.value);
        if (c.expected) {
            // ASSERT_TRUE ends the test here, because the next line dereferences the optional.
            ASSERT_TRUE(got.has_value()) << c.value.dump();
            EXPECT_EQ(*got, big(*c.expected)) << c.value.dump();
        } else {
            EXPECT_FALSE(got.has_value()) << c.value.dump();
        }
    }
    // The largest of either form is written and read back exactly.
    for (const Json& largest :
         {Json(std::string(nuv::kMaxDecimalDigits, '9')), Json("0x" + std::string(nuv::kMaxHexDigits, 'f'))}) {
        const auto read = tryReadUnsignedBigInt(largest);
        ASSERT_TRUE(read);
        // Both sides are optionals, so a second read that failed would give nullopt and show up as
        // a difference from the first.
        EXPECT_EQ(tryReadUnsignedBigInt(bigIntegerJson(*read)), read);
    }
    // The exception is caught by hand because its text is compared, not just its type. FAIL is
    // reached only when nothing is thrown, and the label passed in must open the message.
    try {
        readUnsignedBigInt(Json(1.5), "partialFee");
        FAIL();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "partialFee is not an unsigned integer.");
    }
}

TEST(RpcJson, MalformedOrTooDeepTextIsRefused) {
    // The samples cover empty text, an object cut short, a bare word, extra text after a complete
    // value and a trailing comma. The fourth one shows that the whole text has to be used up, not
    // just a valid beginning.
    for (const std::string text : {"", "{", "not json", "{\"a\":1}x", "[1,]"}) {
        EXPECT_FALSE(parseRpcJson(text).has_value()) << text;
    }
    // Both strings have matching brackets and are well-formed arrays, so depth is the only
    // difference between them: kMaxJsonNesting levels pass and one more is refused.
    std::string deep(nuv::kMaxJsonNesting + 1, '[');
    deep += std::string(nuv::kMaxJsonNesting + 1, ']');
    EXPECT_FALSE(parseRpcJson(deep).has_value());
    std::string fine(nuv::kMaxJsonNesting, '[');
    fine += std::string(nuv::kMaxJsonNesting, ']');
    EXPECT_TRUE(parseRpcJson(fine).has_value());
}

TEST(RpcChecks, WrongTypeFailsWithTheLabelNullIsNoValue) {
    // Returns the text of the StateError that the check throws. A check that throws nothing yields
    // "no failure", which then appears as a plain text mismatch. Exceptions of other types pass
    // through and fail the test.
    auto message = [](auto&& check) -> std::string {
        try {
            check();
        } catch (const StateError& e) {
            return e.what();
        }
        return "no failure";
    };
    // The same sentence is expected whichever JSON type was wanted or received; only the method
    // label in front varies.
    const std::string invalid = "chain_getHeader returned an invalid RPC response.";
    EXPECT_EQ(message([] { requireObject(Json("0x01"), "chain_getHeader"); }), invalid);
    EXPECT_EQ(message([] { requireObject(Json(nullptr), "chain_getHeader"); }), invalid);
    EXPECT_EQ(message([] { requireString(Json(7), "chain_getHeader"); }), invalid);
    EXPECT_EQ(message([] { requireArray(Json::object(), "chain_getHeader"); }), invalid);
    EXPECT_EQ(message([] { optionalString(Json(7), "chain_getHeader"); }), invalid);
    EXPECT_EQ(requireString(Json("0xab"), "x"), "0xab");
    // Null means "no value" to optionalString, while requireObject above refuses it. The string
    // "0x" on the next line is still a value and must not be taken for a missing one.
    EXPECT_FALSE(optionalString(Json(nullptr), "x").has_value());
    EXPECT_EQ(optionalString(Json("0x"), "x"), std::optional<std::string>("0x"));

    // An answer that carries an error is invalid even when its result would fit.
    RpcResponse withError{Json("0xab"), RpcErrorObject{-32000, "boom", nullptr}};
    EXPECT_EQ(message([&] { requireString(withError, "chain_getFinalizedHead"); }),
              "chain_getFinalizedHead returned an invalid RPC response.");
    // The optional reader must throw here as well. If it returned nullopt, an error from the node
    // would look like an empty storage entry.
    EXPECT_EQ(message([&] { optionalString(withError, "state_getStorage"); }),
              "state_getStorage returned an invalid RPC response.");
    // A null result without an error object is the legitimate "nothing there" answer.
    RpcResponse absent{Json(nullptr), std::nullopt};
    EXPECT_FALSE(optionalString(absent, "state_getStorage").has_value());
}

TEST(RpcErrors, TextsAreOneReadableLine) {
    struct Case {
        RpcErrorObject error;
        const char* expected;
    };
    // Code, message and data are joined with ": ". String data is added without quotes, null data
    // is left out along with its separator, and other JSON is dumped compactly, so its line breaks
    // stay as the escapes \r\n. A raw line break in the message becomes a space.
    const Case cases[] = {
        {{1010, "Invalid Transaction", Json("Transaction has a bad signature")},
         "RPC error 1010: Invalid Transaction: Transaction has a bad signature"},
        {{-32601, "Method not found", Json(nullptr)}, "RPC error -32601: Method not found"},
        {{1002, "Verification Error", Json{{"reason", "bad\r\nproof"}}},
         R"(RPC error 1002: Verification Error: {"reason":"bad\r\nproof"})"},
        {{-32000, "first line\nsecond line", Json(nullptr)}, "RPC error -32000: first line second line"},
    };
    for (const auto& c : cases) {
        RpcError error(c.error);
        EXPECT_STREQ(error.what(), c.expected);
        EXPECT_EQ(error.code(), c.error.code);
    }
    EXPECT_STREQ(RpcTimeoutError("system_health", std::chrono::milliseconds(5000)).what(),
                 "RPC request system_health timed out after 5000 ms.");
}

// What a user reads of a time-out: what the wallet asked for, and how long
// the node left it unanswered, in whole seconds rounded up.
TEST(RpcErrorsTest, ATimeOutIsPrintedAsWhatTheNodeLeftUnansweredAndForHowLong) {
    using std::chrono::milliseconds;
    // Milliseconds are rounded up before they are split: 179001 ms becomes 180 s and prints as "3
    // minutes" with no seconds part, 61000 ms gives "1 minute 1 second" in the singular, and 1 ms
    // still counts as 1 second. A method without a phrase of its own, such as dev_other, is
    // printed by name.
    const struct {
        const char* method;
        milliseconds timeout;
        const char* printed;
    } cases[] = {
        {"system_health", milliseconds(5000),
         "The node did not answer for 5 seconds while the wallet checked the node's health."},
        {"author_submitAndWatchExtrinsic", milliseconds(179001),
         "The node did not answer for 3 minutes while the wallet handed the signed transaction to the node."},
        {"chain_getBlock", milliseconds(61000), "The node did not answer for 1 minute 1 second while the wallet read a block."},
        {"dev_other", milliseconds(1), "The node did not answer for 1 second while the wallet waited for its answer to "
                                       "dev_other."},
    };
    for (const auto& c : cases) {
        const RpcTimeoutError error(c.method, c.timeout);
        EXPECT_EQ(printedText(error), c.printed);
        // silence() is the same sentence without the full stop, so a caller can build it into a
        // longer one.
        EXPECT_EQ(error.silence() + ".", c.printed);
    }
}

// What a user reads of a connection that failed: what the wallet was doing
// and what happened to the connection, one sentence with one full stop; the
// log keeps the client's own text with the method's name.
TEST(RpcErrorsTest, AConnectionFailureIsPrintedAsWhatTheWalletWasDoingAndWhatHappened) {
    using Kind = RpcConnectionError::Kind;
    // The kind picks the sentence frame: closed means that the request was left unanswered,
    // notOpen that it was not sent, and failed that the connection was not established.
    const struct {
        Kind kind;
        const char* method;
        // It carries two texts: the first goes into the log line, the second into the sentence for
        // the user. The second may be empty, as in the payment_queryInfo row, and the sentence
        // then says only that no connection was open. It may also end with a full stop or not; the
        // printed sentence has exactly one either way.
        ConnectionEnd end;
        const char* printed;
        const char* logged;
    } cases[] = {
        {Kind::closed, "chain_getFinalizedHead",
         {"the node sent a frame the wallet cannot read: the JSON text nests deeper than 512 levels.",
          "the wallet closed the connection because the node sent a frame the wallet cannot read (the JSON text "
          "nests deeper than 512 levels)"},
         "While the wallet read the finalized head, the wallet closed the connection because the node sent a frame "
         "the wallet cannot read (the JSON text nests deeper than 512 levels).",
         "RPC connection closed before chain_getFinalizedHead was answered: the node sent a frame the wallet cannot "
         "read: the JSON text nests deeper than 512 levels."},
        {Kind::notOpen, "state_getStorage",
         {"The remote host closed the connection", "the node closed the connection."},
         "The wallet could not read the chain's storage because the connection to the node had ended: the node "
         "closed the connection.",
         "RPC connection is not open (The remote host closed the connection); state_getStorage was not sent."},
        {Kind::notOpen, "payment_queryInfo", {"not opened", ""},
         "The wallet could not ask for the fee because no connection to the node was open.",
         "RPC connection is not open (not opened); payment_queryInfo was not sent."},
        {Kind::failed, "system_health", {"Connection refused", "the node refused the connection"},
         "The wallet could not connect to the node to check the node's health: the node refused the connection.",
         "RPC connection failed before system_health was answered: Connection refused"},
    };
    // One error object has to produce both texts, so neither wording may leak into the other.
    for (const auto& c : cases) {
        const RpcConnectionError error(c.kind, c.method, c.end);
        EXPECT_EQ(printedText(error), c.printed);
        EXPECT_EQ(logText(error), c.logged);
    }
    // A time-out keeps its technical text for the log too.
    EXPECT_EQ(logText(RpcTimeoutError("chain_getFinalizedHead", std::chrono::milliseconds(20000))),
              "RPC request chain_getFinalizedHead timed out after 20000 ms.");
}

}  // namespace
}  // namespace nuv::rpc
