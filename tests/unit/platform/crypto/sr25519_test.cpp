/*
 * Checks sr25519 key loading, signing and verification. Reference data cover what must match other
 * implementations: keys, foreign signatures, and signatures made with a fixed random source.
 * Signatures made here are then checked against a changed message, another key and another
 * context. sr25519Verify answers yes or no, while sr25519Check gives the reason, and the last test
 * builds one input for each reason it names. A signature is 64 bytes, R then s, with a marker in
 * the top bit of the last byte.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/errors.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/sr25519.h"
#include "vectors.h"

namespace nuv::crypto {
namespace {

using test::hexField;
using test::loadVectors;

// Signing mixes random bytes into its nonce. With zeros in their place the signature depends only
// on key, message and context, and can be compared byte for byte.
const RandomSource kZeroRng = [](std::span<std::uint8_t> out) { std::fill(out.begin(), out.end(), 0); };

// Repeatable test content: the bytes run 5, 36, 67 and on, modulo 256. As 31 is odd, no value
// comes back within 256 bytes, so bytes that are swapped or dropped change the message.
Bytes message(std::size_t size) {
    Bytes m(size);
    for (std::size_t i = 0; i < size; ++i) m[i] = static_cast<std::uint8_t>(i * 31 + 5);
    return m;
}

TEST(Sr25519, KeyPairsFromMiniSecretAndSecretKeyForms) {
    const auto& valid = loadVectors("bip39.json").at("valid");
    ASSERT_FALSE(valid.empty());
    for (const auto& v : valid) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const auto& sr = v.at("sr25519");
        const Bytes mini = hexField(v.at("miniSecretHex"));
        // The mini secret is the starting point; the two longer secret forms are then loaded back
        // through their own loaders. They are different encodings of the same secret, so bytes of
        // one form must not be given to the loader of the other.
        const Sr25519KeyPair pair = Sr25519KeyPair::fromMiniSecret(mini);
        EXPECT_EQ(toHex(pair.publicKey()), sr.at("publicKeyHex"));
        EXPECT_EQ(toHex(pair.secretKey()), sr.at("secretKeyHex"));
        EXPECT_EQ(toHex(pair.schnorrkelSecret()), sr.at("schnorrkelSecretHex"));

        const Sr25519KeyPair imported = Sr25519KeyPair::fromSecretKey(hexField(sr.at("secretKeyHex")));
        EXPECT_EQ(imported.publicKey(), pair.publicKey());
        const Sr25519KeyPair canonical =
            Sr25519KeyPair::fromSchnorrkelSecret(hexField(sr.at("schnorrkelSecretHex")));
        EXPECT_EQ(toHex(canonical.secretKey()), sr.at("secretKeyHex"));
    }
}

TEST(Sr25519, RefusesMalformedSecrets) {
    // Each length is off by one: a mini secret has 32 bytes, the two other forms 64.
    EXPECT_THROW(Sr25519KeyPair::fromMiniSecret(Bytes(31, 1)), ArgumentError);
    EXPECT_THROW(Sr25519KeyPair::fromSecretKey(Bytes(63, 1)), ArgumentError);
    EXPECT_THROW(Sr25519KeyPair::fromSchnorrkelSecret(Bytes(65, 1)), ArgumentError);
    // A scalar at or above the group order, and the zero scalar.
    EXPECT_THROW(Sr25519KeyPair::fromSchnorrkelSecret(Bytes(64, 0xff)), ArgumentError);
    // Like the 0xff case, this has the right length of 64, so the refusal must come from the value
    // of the scalar.
    EXPECT_THROW(Sr25519KeyPair::fromSchnorrkelSecret(Bytes(64, 0x00)), ArgumentError);
}

TEST(Sr25519, VerifiesIndependentSignatures) {
    const auto& valid = loadVectors("sr25519-signatures.json").at("valid");
    ASSERT_FALSE(valid.empty());
    for (const auto& v : valid) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        EXPECT_EQ(sr25519Check(hexField(v.at("messageHex")), hexField(v.at("signatureHex")),
                               hexField(v.at("publicKeyHex"))),
                  Sr25519Verdict::Valid);
    }
}

TEST(Sr25519, NeverAcceptsTamperedSignatures) {
    const auto& tampered = loadVectors("sr25519-signatures.json").at("tampered");
    ASSERT_FALSE(tampered.empty());
    for (const auto& v : tampered) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        // Asks only for yes or no, since the reason for a refusal depends on which part was
        // altered.
        EXPECT_FALSE(sr25519Verify(hexField(v.at("messageHex")), hexField(v.at("signatureHex")),
                                   hexField(v.at("publicKeyHex"))));
    }
}

TEST(Sr25519, ReproducesDeterministicSignaturesByteForByte) {
    const auto& cases = loadVectors("sr25519-signatures.json").at("deterministicZeroRng");
    ASSERT_FALSE(cases.empty());
    for (const auto& v : cases) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const Sr25519KeyPair pair = Sr25519KeyPair::fromSecretKey(hexField(v.at("secretKeyHex")));
        // Checked first because the public key is hashed into the signature; a wrong one would
        // make the comparison below fail for a misleading reason.
        ASSERT_EQ(toHex(pair.publicKey()), v.at("publicKeyHex"));
        EXPECT_EQ(toHex(pair.sign(hexField(v.at("messageHex")), kZeroRng)), v.at("signatureHex"));
    }
}

TEST(Sr25519, OwnSignaturesVerifyOnlyForTheirMessageAndKey) {
    const auto& valid = loadVectors("bip39.json").at("valid");
    const Sr25519KeyPair other = Sr25519KeyPair::fromMiniSecret(Bytes(32, 0x42));
    for (const auto& v : valid) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const Sr25519KeyPair pair = Sr25519KeyPair::fromMiniSecret(hexField(v.at("miniSecretHex")));
        ASSERT_EQ(toHex(pair.publicKey()), v.at("sr25519").at("publicKeyHex"));
        // Covers the empty message and both sides of 256 bytes.
        for (std::size_t size : {0u, 32u, 256u, 257u}) {
            SCOPED_TRACE(size);
            const Bytes m = message(size);
            const Sr25519Signature sig = pair.sign(m);
            // Byte 63 is the top byte of s. As s is below 2^253, its highest bit is free to carry
            // the marker.
            EXPECT_EQ(sig[63] & 0x80, 0x80);
            EXPECT_EQ(sr25519Check(m, sig, pair.publicKey()), Sr25519Verdict::Valid);
            Bytes changed = m;
            // An appended zero byte changes nothing but the length and a trailing zero, so the
            // length has to count. EquationFalse means the signature was well formed and only the
            // final equation failed.
            changed.push_back(0);
            EXPECT_EQ(sr25519Check(changed, sig, pair.publicKey()), Sr25519Verdict::EquationFalse);
            EXPECT_EQ(sr25519Check(m, sig, other.publicKey()), Sr25519Verdict::EquationFalse);
            EXPECT_FALSE(sr25519Verify(m, sig, pair.publicKey(), "other context"));
        }
    }
}

TEST(Sr25519, SignaturesAreRandomisedAndContextBound) {
    const Sr25519KeyPair pair = Sr25519KeyPair::fromMiniSecret(Bytes(32, 7));
    const Bytes m = message(40);
    // Same key and message, yet two different signatures, because each call draws fresh random
    // bytes.
    EXPECT_NE(pair.sign(m), pair.sign(m));
    const Sr25519Signature own = pair.signWithContext("other context", m);
    EXPECT_TRUE(sr25519Verify(m, own, pair.publicKey(), "other context"));
    // Leaving out the context means the default one, not any context.
    EXPECT_FALSE(sr25519Verify(m, own, pair.publicKey()));
}

// s + l as 32 little-endian bytes (fits: s < l < 2^253).
void addGroupOrder(std::uint8_t* s) {
    static const Bytes l = fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        // The low 8 bits are stored and the rest carried: 0x20 + 0xed = 0x10d stores 0x0d and
        // carries 1. A sum is at most 255 + 255 + 1 = 511, so the carry is never more than 1.
        carry += s[i] + l[i];
        s[i] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
    }
}

TEST(Sr25519, ReportsWhyMalformedInputIsRefused) {
    const Sr25519KeyPair pair = Sr25519KeyPair::fromMiniSecret(Bytes(32, 9));
    const Bytes m = message(10);
    const Sr25519Signature good = pair.sign(m);
    const Bytes key(pair.publicKey().begin(), pair.publicKey().end());

    // Starts from a fresh copy of the good signature on each call, so the changes of one case do
    // not reach the next.
    auto mutated = [&](auto change) {
        Bytes sig(good.begin(), good.end());
        change(sig);
        return sig;
    };
    struct Case {
        const char* label;
        Bytes signature;
        Bytes publicKey;
        Sr25519Verdict verdict;
    };
    // Each row breaks one thing and keeps the rest well formed, so the check gets as far as the
    // verdict expected. Flipping the lowest bit of R makes it odd, and a valid ristretto encoding
    // is even. 32 zero bytes do encode a point, the identity, but it is refused as a public key.
    const Case cases[] = {
        {"marker cleared", mutated([](Bytes& s) { s[63] &= 0x7f; }), key, Sr25519Verdict::MissingMarker},
        {"s + l", mutated([](Bytes& s) {
             // The marker is not part of s, so it is taken off for the addition and put back
             // afterwards; without it the verdict would be MissingMarker. Adding l leaves the
             // signature equation true, so only the range check on s can refuse this second form.
             s[63] &= 0x7f;
             addGroupOrder(s.data() + 32);
             s[63] |= 0x80;
         }),
         key, Sr25519Verdict::NonCanonicalS},
        {"R not an encoding", mutated([](Bytes& s) { s[0] ^= 0x01; }), key, Sr25519Verdict::InvalidR},
        {"short", mutated([](Bytes& s) { s.pop_back(); }), key, Sr25519Verdict::BadSignatureLength},
        {"identity key", Bytes(good.begin(), good.end()), Bytes(32, 0), Sr25519Verdict::InvalidPublicKey},
        {"short key", Bytes(good.begin(), good.end()), Bytes(31, 1), Sr25519Verdict::InvalidPublicKey},
        {"s = 0", mutated([](Bytes& s) {
             std::fill(s.begin() + 32, s.end(), 0);
             // The fill also cleared the marker. With it restored, s = 0 is in range and the input
             // is refused only by the equation.
             s[63] = 0x80;
         }),
         key, Sr25519Verdict::EquationFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sr25519Check(m, c.signature, c.publicKey), c.verdict);
    }
}

}  // namespace
}  // namespace nuv::crypto
