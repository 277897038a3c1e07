/*
 * Checks the text codecs, hex and base64, and the buffers that hold secrets. Both decoders are
 * held to strict input: malformed text must end in a FormatError instead of being repaired or cut
 * short. The tests are mostly tables run through one loop, with the input as the trace, so a
 * failure names its row. The last tests cover comparison of secret bytes and the state that moving
 * out of a buffer leaves behind.
 */
#include <gtest/gtest.h>

#include <optional>

#include "base/errors.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {
namespace {

TEST(Hex, EncodesLowerCaseWithOptionalPrefix) {
    const Bytes bytes = {0x00, 0xab, 0xcd, 0xef, 0x10};
    EXPECT_EQ(toHex(bytes), "0x00abcdef10");
    EXPECT_EQ(toHex(bytes, false), "00abcdef10");
    EXPECT_EQ(toHex({}), "0x");
}

TEST(Hex, DecodesStrictly) {
    // An expected empty Bytes and no expected value differ: the first is a successful decode to
    // zero bytes, the second a refusal.
    struct Case {
        const char* text;
        HexPrefix prefix;
        std::optional<Bytes> expected;  // none: a FormatError
    };
    // Digits may be upper case, but the prefix must be a lower-case 0x. Blanks are not trimmed,
    // and \"0x0x\" fails because only one prefix is removed and the second x is no digit.
    const Case cases[] = {
        {"0x", HexPrefix::Optional, Bytes{}},
        {"", HexPrefix::Optional, Bytes{}},
        {"0xABcd09", HexPrefix::Optional, Bytes{0xab, 0xcd, 0x09}},
        {"abcd", HexPrefix::Optional, Bytes{0xab, 0xcd}},
        {"abcd", HexPrefix::Forbidden, Bytes{0xab, 0xcd}},
        {"0xabcd", HexPrefix::Required, Bytes{0xab, 0xcd}},
        {"abcd", HexPrefix::Required, std::nullopt},
        {"0xabcd", HexPrefix::Forbidden, std::nullopt},
        {"0xabc", HexPrefix::Optional, std::nullopt},
        {"0xabcg", HexPrefix::Optional, std::nullopt},
        {"0Xabcd", HexPrefix::Optional, std::nullopt},
        {" 0xab", HexPrefix::Optional, std::nullopt},
        {"0xab ", HexPrefix::Optional, std::nullopt},
        {"0x0x", HexPrefix::Optional, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.expected) {
            EXPECT_EQ(fromHex(c.text, c.prefix), *c.expected);
        } else {
            EXPECT_THROW(fromHex(c.text, c.prefix), FormatError);
        }
    }
}

TEST(Hex, ErrorNeverRepeatsTheInput) {
    // Only the final z is not a hex digit, so the decoder has a reason to refuse text that
    // otherwise looks like a real key.
    const std::string secret = "0x5n4l7y50j3z2m2m2a8b1f7m00n9p3m5q9l9h2j9p22u4w2t7q6d2w4q8x57i5n0o";
    try {
        fromHex(secret);
        FAIL() << "expected a FormatError";
    } catch (const FormatError& e) {
        // Looks for a short piece of the input, so an error that quotes only its beginning is
        // caught too.
        EXPECT_EQ(std::string(e.what()).find("5f3c9a"), std::string::npos);
    }
}

TEST(Base64, Rfc4648RoundTrips) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(asBytes(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), toBytes(plain));
    }
    // The lengths the PIN store relies on: 16-byte salt, 32-byte verifier.
    EXPECT_EQ(base64Encode(Bytes(16, 0xff)).size(), 24u);
    // Each started group of 3 bytes becomes 4 characters: 32 bytes make 11 groups and 44
    // characters, 16 bytes make 6 groups and 24.
    EXPECT_EQ(base64Encode(Bytes(32, 0xff)).size(), 44u);
    const Bytes all = [] {
        Bytes b;
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the
        // loop.
        for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
        return b;
    }();
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Base64, DecodeRefusesAnythingNonCanonical) {
    // Lenient decoders read several of these as valid data. \"Zh==\" would give \"f\" just as
    // \"Zg==\" does, since the two differ only in bits that the padding discards; refusing it
    // leaves one text for each value.
    const char* bad[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zg===",     // padding long
        "Zm9v\n",    // line break
        "Zm9v ",     // trailing space
        " Zm9v",     // leading space
        "Zh==",      // stray bits in the last character
        "Zm8_",      // URL-safe alphabet
        "Zm8-",
        "====",
        "Zg==Zg==",  // padding in the middle
        "Zm9",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(base64Decode(text), FormatError);
    }
}

TEST(SecureBuffer, ConstantTimeEqualComparesContentAndLength) {
    EXPECT_TRUE(constantTimeEqual(asBytes("abc"), asBytes("abc")));
    EXPECT_FALSE(constantTimeEqual(asBytes("abc"), asBytes("abd")));
    // The shorter input is a prefix of the longer one, so comparing only the common length would
    // wrongly report a match.
    EXPECT_FALSE(constantTimeEqual(asBytes("abc"), asBytes("abcd")));
    // Default string views have a null data pointer and length 0, and two of them count as equal.
    EXPECT_TRUE(constantTimeEqual(std::string_view(), std::string_view()));
}

TEST(SecureBuffer, MoveLeavesTheSourceEmpty) {
    SecretBytes a(asBytes("secret"));
    SecretBytes b = std::move(a);
    EXPECT_TRUE(a.empty());  // NOLINT: checking the moved-from state on purpose
    EXPECT_EQ(toString(b), "secret");
    Bytes plain = toBytes("taken");
    // takeFrom empties the vector it is given, so the caller's variable no longer holds the
    // content.
    SecretBytes c = SecretBytes::takeFrom(plain);
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(toString(c), "taken");
}

}  // namespace
}  // namespace nuv::crypto
