/*
 * Checks SS58 addresses in both directions: account id and network prefix to text, and text back
 * to both. Reference entries from ss58.json drive the round trips and a list of decode cases, and
 * a table in the tests fixes the exact error text for each kind of fault. Decoding here accepts
 * less than the reference does, so the tests work out which reference results count as addresses.
 * Encoding has its own limits on prefix and id size.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "vectors.h"

namespace nuv::crypto {
namespace {

using test::hexField;
using test::loadVectors;

// Shared by the one-byte and two-byte prefix tests. Each entry holds one public key and its
// address under several prefixes; the key must come back the same from each of them.
void expectEncodesAndDecodes(const nlohmann::json& entries) {
    ASSERT_FALSE(entries.empty());
    for (const auto& v : entries) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const Bytes key = hexField(v.at("publicKeyHex"));
        for (const auto& [prefixText, address] : v.at("ss58").items()) {
            SCOPED_TRACE(prefixText);
            // JSON object keys are text, so the prefix \"42\" has to be turned into a number
            // before use.
            const auto prefix = static_cast<std::uint16_t>(std::stoi(prefixText));
            EXPECT_EQ(ss58Encode(key, prefix), address.get<std::string>());
            const Ss58Address decoded = ss58Decode(address.get<std::string>());
            EXPECT_EQ(Bytes(decoded.accountId.begin(), decoded.accountId.end()), key);
            EXPECT_EQ(decoded.prefix, prefix);
        }
    }
}

TEST(Ss58, EncodesAndDecodesReferenceAddresses) {
    expectEncodesAndDecodes(loadVectors("ss58.json").at("valid"));
}

TEST(Ss58, TwoBytePrefixes) {
    expectEncodesAndDecodes(loadVectors("ss58.json").at("twoBytePrefix"));
}

TEST(Ss58, DefaultPrefixIs42) {
    const auto& v = loadVectors("ss58.json").at("valid").at(0);
    // Called without a prefix, and compared with the entry stored under \"42\".
    EXPECT_EQ(ss58Encode(hexField(v.at("publicKeyHex"))), v.at("ss58").at("42").get<std::string>());
}

// Only 32-byte account ids are addresses here: the reference decoder's hex and
// account-index forms are refused too.
TEST(Ss58, DecodeCasesAcceptOnlyChecksummedAccountIds) {
    const auto& cases = loadVectors("ss58.json").at("decodeCases");
    ASSERT_FALSE(cases.empty());
    for (const auto& v : cases) {
        const std::string address = v.at("address");
        SCOPED_TRACE(v.at("label").get<std::string>());
        const auto& reference = v.at("decodeAddress");
        // The order matters: decodedLength is read only when the reference succeeded, as at()
        // throws for a field that is absent. rfind with position 0 tests whether the text starts
        // with 0x, which rules out hex that decodes to 32 bytes.
        const bool accountId = reference.at("ok").get<bool>() &&
                               reference.at("decodedLength").get<int>() == 32 &&
                               address.rfind("0x", 0) != 0;
        if (accountId) {
            const Ss58Address decoded = ss58Decode(address);
            EXPECT_EQ(toHex(decoded.accountId), reference.at("decodedHex"));
            continue;
        }
        try {
            ss58Decode(address);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            // An empty text is found at position 0 of any string, so without this test the search
            // would fail for the empty address.
            if (!address.empty()) {
                EXPECT_EQ(std::string(e.what()).find(address), std::string::npos);
            }
        }
    }
}

TEST(Ss58, NamesTheFaultOfARefusedAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Invalid empty address passed"},
        {"5Grwv0EF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY", "Invalid base58 character in address"},
        {" 5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY", "Invalid base58 character in address"},
        {"5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQ", "Invalid decoded address length"},
        {"F7NZ", "Invalid decoded address length"},
        {"yA3vprfzKUKan9P1eXE6iMGCMSMDZEnAtb6wEjTEf86ZXt", "Invalid decoded address length"},
        {"2SFj1cxgiXHSwfuNbTawUXFRZRHc6JuJxoXyrWpifFAgUPKhHeh", "Invalid decoded address length"},
        {"5g1axYPrdA2VeKsqmz8WKpa8f3n4T9ou8Qv3f8BaeheH3ApS", "Invalid decoded address prefix"},
        {"DrZg9tnv91k6T93t3eGTHiNyeqWAxBSabYLp7AvGcpQG7iU3", "Invalid decoded address prefix"},
        {"5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQ2", "Invalid decoded address checksum"},
        {"5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKuti8", "Invalid decoded address checksum"},
    };
    for (const auto& [address, message] : cases) {
        SCOPED_TRACE(address);
        try {
            ss58Decode(address);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // The character 5 is valid base58, so this long text cannot be refused for its characters.
    EXPECT_THROW(ss58Decode(std::string(5000, '5')), FormatError);
}

TEST(Ss58, EncodeRefusesReservedPrefixesAndOtherIdSizes) {
    const Bytes id(32, 0x11);
    // 46 and 47 are reserved. Prefixes have 14 bits, so 16384 is the first that does not fit and
    // 65535 the largest the type can hold.
    for (std::uint16_t prefix : {46, 47, 16384, 65535}) {
        EXPECT_THROW(ss58Encode(id, prefix), RangeError) << prefix;
    }
    // 2^14 - 1 is the highest prefix, and it must still be accepted.
    EXPECT_NO_THROW(ss58Encode(id, 16383));
    // One byte more and one byte less than the 32 bytes of an account id.
    EXPECT_THROW(ss58Encode(Bytes(33, 0x11)), ArgumentError);
    EXPECT_THROW(ss58Encode(Bytes(31, 0x11)), ArgumentError);
}

}  // namespace
}  // namespace nuv::crypto
