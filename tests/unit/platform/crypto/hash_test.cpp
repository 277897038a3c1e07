/*
 * Checks the hash functions, the storage keys built from them, and the HMAC and PBKDF2 functions
 * against known answers. The hashes run over reference entries from JSON files, while the keyed
 * functions use short published cases written into the tests. The storage key test joins several
 * hashes, so it also fixes the order and layout of the parts. Lengths and iteration counts outside
 * their range must give a RangeError.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/hmac_pbkdf2.h"
#include "platform/crypto/xxhash_hashers.h"
#include "vectors.h"

namespace nuv::crypto {
namespace {

using test::hexField;
using test::loadVectors;

TEST(Hashes, MatchReferenceVectors) {
    const auto& entries = loadVectors("hashes.json").at("entries");
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
        SCOPED_TRACE(e.at("label").get<std::string>());
        // One input goes through all seven functions, so an entry where a single line fails points
        // at that function and not at the input.
        const Bytes input = hexField(e.at("inputHex"));
        EXPECT_EQ(toHex(blake2b128(input)), e.at("blake2b128"));
        EXPECT_EQ(toHex(blake2b256(input)), e.at("blake2b256"));
        EXPECT_EQ(toHex(blake2b512(input)), e.at("blake2b512"));
        EXPECT_EQ(toHex(twox64(input)), e.at("twox64"));
        EXPECT_EQ(toHex(twox128(input)), e.at("twox128"));
        EXPECT_EQ(toHex(twox256(input)), e.at("twox256"));
        EXPECT_EQ(toHex(sha256(input)), e.at("sha256"));
    }
}

TEST(Hashes, StorageKeysRebuiltFromHashers) {
    const auto& entries = loadVectors("storage-keys.json").at("entries");
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
        SCOPED_TRACE(e.at("pallet").get<std::string>() + "." + e.at("item").get<std::string>());
        // A storage key starts with two 16-byte hashes, pallet name then item name, and these 32
        // bytes are the whole key when the entry lists no keys.
        Bytes key = twox128(asBytes(e.at("pallet").get<std::string>()));
        const Bytes item = twox128(asBytes(e.at("item").get<std::string>()));
        key.insert(key.end(), item.begin(), item.end());
        // Parts are appended in the order of the entry; swapping two keys would give a different
        // storage key.
        for (const auto& k : e.at("keys")) {
            const Bytes scale = hexField(k.at("scaleHex"));
            const std::string hasher = k.at("hasher");
            Bytes part;
            if (hasher == "Blake2_128Concat") {
                // The Concat hashers put the hash before the unhashed input: a 32-byte argument
                // adds 16 + 32 = 48 bytes here and 8 + 32 = 40 with Twox64Concat.
                part = blake2_128Concat(scale);
            } else if (hasher == "Twox64Concat") {
                part = twox64Concat(scale);
            } else {
                // FAIL leaves the test at once, so an unknown hasher is never passed over with an
                // empty part.
                FAIL() << "unexpected hasher " << hasher;
            }
            key.insert(key.end(), part.begin(), part.end());
        }
        EXPECT_EQ(toHex(key), e.at("keyHex"));
        EXPECT_EQ(key.size(), e.at("keyLength").get<std::size_t>());
    }
}

TEST(Hashes, Blake2bLengthOutsideItsRangeIsRefused) {
    // 15 is one byte below the 128-bit digest used above and 65 one above the 512-bit digest, the
    // longest BLAKE2b defines.
    EXPECT_THROW(blake2b(asBytes("x"), 15), RangeError);
    EXPECT_THROW(blake2b(asBytes("x"), 65), RangeError);
}

// RFC 4231 test case 2.
TEST(Hmac, KnownAnswers) {
    const ByteView key = asBytes("Jefe");
    const ByteView data = asBytes("what do ya want for nothing?");
    EXPECT_EQ(toHex(hmacSha256(key, data)),
              "0x5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(toHex(hmacSha512(key, data)),
              "0x164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
              "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
}

TEST(Pbkdf2, KnownAnswers) {
    // RFC 7914 section 11.
    EXPECT_EQ(toHex(pbkdf2HmacSha256(asBytes("passwd"), asBytes("salt"), 1, 64)),
              "0x55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    // 64 bytes are two SHA-256 blocks, so this also covers the block counter and the joining of
    // blocks, with 80000 rounds for each block.
    EXPECT_EQ(toHex(pbkdf2HmacSha256(asBytes("Password"), asBytes("NaCl"), 80000, 64)),
              "0x4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    // A SHA-512 block is 64 bytes long, so here one block fills the output.
    EXPECT_EQ(toHex(pbkdf2HmacSha512(asBytes("password"), asBytes("salt"), 1, 64)),
              "0x867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252"
              "c02d470a285a0501bad999bfe943c08f050235d7d68b1da55e63f73b60a57fce");
}

TEST(Pbkdf2, RefusesZeroIterationsAndEmptyOutput) {
    // PBKDF2 needs at least one round to have any output to derive from, so 0 is refused instead
    // of being treated as 1.
    EXPECT_THROW(pbkdf2HmacSha256(asBytes("pw"), asBytes("salt"), 0, 32), RangeError);
    EXPECT_THROW(pbkdf2HmacSha256(asBytes("pw"), asBytes("salt"), 1, 0), RangeError);
}

}  // namespace
}  // namespace nuv::crypto
