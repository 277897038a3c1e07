/*
 * Covers three small text readers of the wallet: references to predictions in the history, signed
 * 64-bit integers, and chain names for display. The first two answer with an empty optional when
 * the text does not fit, while the display name falls back to a default. The accepted number forms
 * are the same in both: surrounding spaces, a sign and hexadecimal.
 */
#include "base/decimal.h"
#include "wallet/integer_text.h"
#include "wallet/prediction_refs.h"

#include <gtest/gtest.h>

namespace prediction_refs_test {

namespace {

using nuv::wallet::PredictionHistoryRef;
using nuv::wallet::PredictionOutcomeSide;

TEST(PredictionHistoryRefTest, ParsesReferences) {
    struct Case {
        const char* text;
        std::optional<PredictionHistoryRef> ref;
    };
    // An unknown side still gives a reference, with the side left empty, but a missing side field
    // gives none. The prefix must match in case, the side need not, and fields after the side are
    // ignored. 9223372036854775808 is 2^63, one more than fits.
    const Case cases[] = {
        {"prediction:42:YES", PredictionHistoryRef{42, PredictionOutcomeSide::yes}},
        {"prediction:42:maybe", PredictionHistoryRef{42, std::nullopt}},
        {"prediction:0x2a:no", PredictionHistoryRef{42, PredictionOutcomeSide::no}},
        {"prediction:-7:no", PredictionHistoryRef{-7, PredictionOutcomeSide::no}},
        {"prediction: 12 :yes:extra", PredictionHistoryRef{12, PredictionOutcomeSide::yes}},
        {"prediction:42", std::nullopt},
        {"Prediction:42:yes", std::nullopt},
        {"prediction:9223372036854775808:yes", std::nullopt},
        {"prediction:x:yes", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuv::wallet::parsePredictionHistoryRef(c.text), c.ref) << c.text;
    }
}

TEST(IntegerTextTest, SignedSixtyFourBitRange) {
    using nuv::wallet::parseIntegerText;
    EXPECT_EQ(parseIntegerText(" -9223372036854775808 "), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseIntegerText("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parseIntegerText("0x7fffffffffffffff"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parseIntegerText("+5"), 5);
    EXPECT_FALSE(parseIntegerText("9223372036854775808"));
    EXPECT_FALSE(parseIntegerText("0x"));
    EXPECT_FALSE(parseIntegerText("1 2"));
    EXPECT_FALSE(parseIntegerText("-"));
    // Padding is read only as far as the shared digit bound.
    EXPECT_EQ(parseIntegerText(std::string(nuv::kMaxDecimalDigits - 1, '0') + "5"), 5);
    // One digit past the bound is refused although the value would be 5, so the length is limited
    // by digits written and not by size.
    EXPECT_FALSE(parseIntegerText(std::string(nuv::kMaxDecimalDigits, '0') + "5"));
    EXPECT_FALSE(parseIntegerText("0x" + std::string(nuv::kMaxHexDigits, '0') + "5"));
}

TEST(ChainDisplayNameTest, NormalisesKnownNames) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // Blank names fall back to the main network; an unrecognised name is trimmed but keeps its
    // case.
    const Case cases[] = {
        {"Nuv Mainnet", "NUV-MAINNET"}, {" nuv-mainnet ", "NUV-MAINNET"}, {"NUV_MAINNET", "NUV-MAINNET"},
        {"Nuv", "NUV"},                 {" Local Testnet ", "Local Testnet"}, {"", "NUV-MAINNET"},
        {"   ", "NUV-MAINNET"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuv::wallet::nuvWalletChainDisplayName(c.name), c.shown) << c.name;
    }
    EXPECT_EQ(nuv::wallet::normalizeMetadataName("Spec_Name-9"), "specname9");
    // The Kelvin sign lower-cases to an ASCII k, so lower-casing has to come before other
    // characters are dropped, or the result would be "elvin". The literal is split because the e
    // would otherwise be read as part of the hex escape.
    EXPECT_EQ(nuv::wallet::normalizeMetadataName("\xe2\x84\xaa" "elvin\xc3\xa9"), "kelvin");  // KELVIN SIGN, e-acute
}

}  // namespace

}  // namespace prediction_refs_test
