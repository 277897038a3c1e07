// Strict NUVT amounts, the stake check, and evidence that would be published
// on chain.

#include "predictions/input_validation.h"

#include <gtest/gtest.h>

#include <optional>

namespace input_validation_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;

const BigInt kUnit("1000000000000000000");

// The exception's text, or nothing when the call passed.
template <class F>
std::optional<std::string> refusal(F&& call) {
    try {
        call();
    } catch (const Phase6bValidationException& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

TEST(StrictAmount, AcceptedForms) {
    const std::pair<const char*, BigInt> cases[] = {
        {"1", kUnit},
        {"0.5", kUnit / 2},
        {"000012", 12 * kUnit},
        {"2.000000000000000001", 2 * kUnit + 1},
        {"0.000000000000000001", 1},
        {"  7.25\t\n", BigInt("7250000000000000000")},
        // The largest balance the chain holds: 2^128 - 1 base units.
        {"340282366920938463463.374607431768211455", BigInt("340282366920938463463374607431768211455")},
        {"000000000000000000000000000000000000001", kUnit},  // leading zeros are no digits of the value
    };
    for (const auto& [text, units] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Phase6bAmount::parseStrict(text), units);
    }
}

TEST(StrictAmount, Refusals) {
    const std::string digits = "Amount: Enter a positive NUVT amount using digits and an optional decimal.";
    const std::string places = "Amount: NUVT supports at most 18 decimal places; the value was not rounded.";
    const std::string zero = "Amount: Amount must be greater than zero.";
    const std::pair<const char*, std::string> cases[] = {
        {"1.", digits},   {".5", digits},  {"-1", digits},  {"+1", digits}, {"1e3", digits},
        {"1,5", digits},  {"", digits},    {"   ", digits},  {"1 000", digits}, {"0x10", digits},
        {"1.2.3", digits}, {"\xd9\xa1", digits},  // an Arabic-Indic digit is no ASCII digit
        {"1.0000000000000000000", places},        // 19 digits, even all zeros
        {"0.1234567890123456789", places},
        {"0", zero},      {"0.000", zero}, {"000", zero},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(refusal([&text = text] { Phase6bAmount::parseStrict(text); }), message);
    }
    // Beyond the chain's 128-bit balances: refused with a sentence, and text
    // of more whole digits than any such amount has is refused before it is
    // read (a pasted megabyte once froze the window).
    const std::string range =
        "Amount: The amount exceeds the largest balance the chain can hold, "
        "340282366920938463463.374607431768211455 NUVT.";
    for (const std::string& text : {std::string("340282366920938463463.374607431768211456"),
                                    std::string("999999999999999999999"), std::string(22, '1'),
                                    std::string(400000, '7'), "1" + std::string(400000, '0') + ".5"}) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(refusal([&text] { Phase6bAmount::parseStrict(text); }), range);
    }
    try {
        Phase6bAmount::parseStrict("0");
    } catch (const Phase6bValidationException& e) {
        EXPECT_EQ(e.field(), "Amount");
        EXPECT_EQ(e.message(), "Amount must be greater than zero.");
    }
}

TEST(StakeCheck, AgainstBalanceFeeReserveAndMinimum) {
    const std::string insufficient = "Balance: Insufficient spendable balance after fee and reserve.";
    struct Case {
        BigInt amount, fee, reserve, free, minimum;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {5, 2, 3, 10, 0, std::nullopt},  // exactly what is left
        {6, 2, 3, 10, 0, insufficient},
        {4, 2, 3, 10, 5, "Amount: Minimum on-chain stake is 5 base units."},
        {5, 2, 3, 10, 5, std::nullopt},
        {0, 2, 3, 10, 5, "Amount: Amount must be greater than zero."},  // before the minimum
        {-1, 0, 0, 10, 0, "Amount: Amount must be greater than zero."},
        {1, -2, 0, 10, 0, "Balance: Balance, fee, and reserve inputs must not be negative."},
        {1, 0, -1, 10, 0, "Balance: Balance, fee, and reserve inputs must not be negative."},
        {1, 0, 0, -10, 0, "Balance: Balance, fee, and reserve inputs must not be negative."},
        {1, 0, 0, 0, 0, insufficient},
        {kUnit, BigInt("11490000000000000"), BigInt("100000000000000"), kUnit, kUnit, insufficient},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.str() + " " + c.fee.str() + " " + c.reserve.str() + " " + c.free.str());
        EXPECT_EQ(refusal([&] { Phase6bAmount::validateStake(c.amount, c.fee, c.reserve, c.free, c.minimum); }),
                  c.result);
    }
}

TEST(EvidenceReference, Length) {
    EXPECT_EQ(refusal([] { Phase6bPublicInputSafety::validateEvidenceReference({}); }),
              "Evidence reference: This field is required.");
    EXPECT_EQ(refusal([] { Phase6bPublicInputSafety::validateEvidenceReference(Bytes(256, 'a')); }), std::nullopt);
    EXPECT_EQ(refusal([] { Phase6bPublicInputSafety::validateEvidenceReference(Bytes(257, 'a')); }),
              "Evidence reference: Maximum encoded length is 256 bytes; received 257.");
    // Blank text is present and passes the content checks.
    EXPECT_EQ(refusal([] { Phase6bPublicInputSafety::validateEvidenceReference(toBytes("   ")); }), std::nullopt);
}

TEST(EvidenceReference, Content) {
    const std::string credentials =
        "Evidence reference: Do not place credentials, recovery material, or sensitive labels in public on-chain data.";
    const std::string phrase = "Evidence reference: This resembles a recovery phrase and cannot be published on chain.";
    const std::string key = "Evidence reference: This resembles private key material and cannot be published on chain.";
    const std::string notText = "Evidence reference: This is not valid UTF-8 text and cannot be published on chain.";
    const std::string twelve = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
    const std::string hex64(64, 'a');
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"ipfs://bafybeigdyrzt5sfp7udm7hu76uh7y26nf3efuylqabf3oclgtqy55fbzdi", std::nullopt},
        {"https://example.org/reports/market-7.json", std::nullopt},
        {"spinach and pinned notes", std::nullopt},
        {"https://user:secret@example.org/report", credentials},
        {"https://example.org/report?token=abc", credentials},
        {"see my password", credentials},
        {"Biometric data of the operator", credentials},
        {"biometrics", credentials},
        {"BIOMETRIC_INFORMATION", credentials},
        {"seed_phrase backup", credentials},
        {twelve, phrase},
        {twelve + " " + twelve, phrase},  // 24 words
        {"  " + twelve + "\n", phrase},
        {"Bottom drive obey lake curtain smoke basket hold race lonely fit walk", phrase},
        {"BOTTOM DRIVE OBEY LAKE CURTAIN SMOKE BASKET HOLD RACE LONELY FIT WALK", phrase},
        {hex64, key},
        {"0x" + std::string(128, 'F'), key},
        {std::string(63, 'a'), std::nullopt},
        {std::string(129, '1'), std::nullopt},
        // One stray byte does not open the door for a phrase or a key.
        {twelve + "\xff", notText},
        {"\xc0\xaf" + hex64, notText},
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(refusal([&text = text] { Phase6bPublicInputSafety::validateBytes(toBytes(text)); }), result);
    }
}

}  // namespace

}  // namespace input_validation_test
