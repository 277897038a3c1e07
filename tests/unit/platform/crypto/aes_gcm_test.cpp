/*
 * Checks AES-256-GCM sealing and opening against published answers, then checks what opening
 * refuses. The constants at the top are shared by the tests and are never written to: a test that
 * needs a changed input alters a copy. A sealed blob is the ciphertext followed by its tag, with
 * the nonce and the additional data passed separately. Failures are told apart by type: a wrong
 * tag gives AuthenticationError, a blob too short to hold a tag RangeError, a bad key or an empty
 * nonce ArgumentError.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/hex.h"

namespace nuv::crypto {
namespace {

// The GCM test vectors of McGrew and Viega (as published by NIST), test cases 15 and 16 (AES-256).
const Bytes kKey = fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
const Bytes kNonce = fromHex("cafebabefacedbaddecaf888");
const Bytes kPlain = fromHex(
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
// 80 bytes: 64 of ciphertext, as long as kPlain, and the 16-byte tag.
const Bytes kSealed = fromHex(
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
    "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
    "b094dac5d93471bdec1a502270e3cc6c");
const Bytes kAad = fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
// Made from the first 60 bytes of kPlain, so it holds 60 + 16 = 76 bytes. GCM encrypts in counter
// mode, so those 60 ciphertext bytes equal the start of kSealed; the length and kAad show only in
// the tag.
const Bytes kSealedWithAad = fromHex(
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
    "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"
    "76fc6ece0f4e1768cddf8853bb2d551b");

TEST(AesGcm, KnownAnswersBothWays) {
    EXPECT_EQ(aesGcmEncrypt(kKey, kNonce, kPlain), kSealed);
    EXPECT_EQ(toHex(aesGcmDecrypt(kKey, kNonce, kSealed)), toHex(kPlain));

    const ByteView plain60 = ByteView(kPlain).first(60);
    EXPECT_EQ(aesGcmEncrypt(kKey, kNonce, plain60, kAad), kSealedWithAad);
    EXPECT_EQ(toHex(aesGcmDecrypt(kKey, kNonce, kSealedWithAad, kAad)), toHex(plain60));
}

TEST(AesGcm, EmptyPlaintextIsJustTheTag) {
    const Bytes sealed = aesGcmEncrypt(kKey, kNonce, {});
    ASSERT_EQ(sealed.size(), kAesGcmTagSize);
    EXPECT_TRUE(aesGcmDecrypt(kKey, kNonce, sealed).empty());
}

TEST(AesGcm, AnyChangeFailsAuthentication) {
    // Takes its bytes by value, so the shared constant passed in stays unchanged.
    auto flipped = [](Bytes b, std::size_t i) {
        b[i] ^= 0x01;
        return b;
    };
    Bytes otherKey = kKey;
    otherKey[0] ^= 0x80;
    Bytes otherNonce = kNonce;
    otherNonce[11] ^= 0x01;
    // Index 0 lies in the ciphertext and the last index in the tag; a flipped bit in either part
    // has to be noticed.
    EXPECT_THROW(aesGcmDecrypt(kKey, kNonce, flipped(kSealed, 0)), AuthenticationError);
    EXPECT_THROW(aesGcmDecrypt(kKey, kNonce, flipped(kSealed, kSealed.size() - 1)),
                 AuthenticationError);
    EXPECT_THROW(aesGcmDecrypt(otherKey, kNonce, kSealed), AuthenticationError);
    EXPECT_THROW(aesGcmDecrypt(kKey, otherNonce, kSealed), AuthenticationError);
    // The blob is intact, but it was sealed with kAad and is opened without it.
    EXPECT_THROW(aesGcmDecrypt(kKey, kNonce, kSealedWithAad), AuthenticationError);
    // Exactly one tag long, so it passes the length check as an empty ciphertext and fails on the
    // tag itself.
    EXPECT_THROW(aesGcmDecrypt(kKey, kNonce, Bytes(kAesGcmTagSize, 0)), AuthenticationError);
}

TEST(AesGcm, RefusesShortBlobsAndBadParameters) {
    EXPECT_THROW(aesGcmDecrypt(kKey, kNonce, {}), RangeError);
    // One byte short of a tag, which is refused for its length before any authentication.
    EXPECT_THROW(aesGcmDecrypt(kKey, kNonce, Bytes(15, 0)), RangeError);
    const Bytes shortKey(31, 1);
    EXPECT_THROW(aesGcmEncrypt(shortKey, kNonce, kPlain), ArgumentError);
    EXPECT_THROW(aesGcmDecrypt(shortKey, kNonce, kSealed), ArgumentError);
    EXPECT_THROW(aesGcmEncrypt(kKey, {}, kPlain), ArgumentError);
    EXPECT_THROW(aesGcmDecrypt(kKey, {}, kSealed), ArgumentError);
}

}  // namespace
}  // namespace nuv::crypto
