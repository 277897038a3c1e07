// The signing-payload and extrinsic builder: era bytes, payload and
// extrinsic layout, hashing of long payloads, refusals.

#include "nuv/chain/extrinsic.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/keyring.h"
#include "scale/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace extrinsic_test {

namespace {

using namespace nuv;
using chain::ExtrinsicBuilder;
using chain::SigningParams;

Bytes hex(std::string_view text) { return crypto::fromHex(text); }
std::string hexOf(ByteView bytes) { return crypto::toHex(bytes); }
// Joins the parts in the order given, which lets the expected layouts below be written field by
// field.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
// Copies count bytes starting at from. There is no bounds check, so callers must make sure that
// from + count does not exceed the size.
Bytes slice(ByteView bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The pair is derived on the first call and kept in a static, so later calls return the same
// object and the reference stays valid between tests.
const crypto::Sr25519KeyPair& devKey() {
    static const auto pair =
        crypto::keyPairFromPhrase("bottom drive obey lake curtain smoke basket hold race lonely fit walk");
    return pair;
}

// Balances.transfer_allow_death(Id(dest), amount) as bytes.
Bytes transferCall(const scale::BigInt& amount) {
    // Three fixed bytes, a 32-byte destination and the compact amount. For 10^18 the compact form
    // takes 9 bytes, a prefix and eight value bytes, which makes the call 3 + 32 + 9 = 44 bytes.
    return cat({{0x02, 0x00, 0x00}, Bytes(32, 0x77), scale::encode<scale::CompactU128Codec>(amount)});
}

// A complete set of parameters that can be signed as it stands; tests change single fields of it.
// Era period, nonce and tip keep their defaults, which the expected bytes 0x75020000 show to be
// 64, 0 and 0.
SigningParams transferParams() {
    SigningParams p;
    p.call = transferCall(scale::BigInt("1000000000000000000"));
    p.specVersion = 9;
    p.transactionVersion = 1;
    p.genesisHash = Bytes(32, 0x11);
    p.birthBlock = 999;
    p.birthBlockHash = Bytes(32, 0x22);
    return p;
}

TEST(MortalEra, EncodesPhaseAndPeriod) {
    struct Case {
        std::uint64_t birth;
        std::uint64_t period;
        const char* hex;
    };
    // The two bytes are a little-endian number: the low four bits hold log2(period) - 1 and the
    // bits above hold the phase, birth modulo period. For 999 and 64 the phase is 39, so 39 * 16 +
    // 5 = 629 = 0x0275, written 75 02. For 70000 and 65536 the phase 4464 is first divided by
    // 65536 / 4096 = 16, giving 279 * 16 + 15 = 0x117f.
    const Case cases[] = {
        {999, 64, "0x7502"}, {1000, 64, "0x8502"}, {63, 64, "0xf503"}, {0, 64, "0x0500"},
        {64, 64, "0x0500"},  {5, 4, "0x1100"},     {70000, 65536, "0x7f11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.birth) + "/" + std::to_string(c.period));
        EXPECT_EQ(hexOf(chain::encodeMortalEra(c.birth, c.period)), c.hex);
    }
    // Valid periods are powers of two from 4 to 65536. 0 and 2 lie below that range, 48 and 100
    // are not powers of two, and 131072 lies above it.
    for (std::uint64_t bad : {0u, 2u, 48u, 100u, 131072u}) {
        EXPECT_THROW(chain::encodeMortalEra(10, bad), ArgumentError) << bad;
    }
}

// Above 4096 blocks the era keeps its phase only to a multiple of
// period / 4096; the runtime then checks the signature against the hash of the
// rounded birth block, so that is the block a payload must name.
TEST(MortalEra, ALongPeriodIsSignedOverTheBirthBlockItsBytesName) {
    EXPECT_EQ(chain::mortalEraBirth(999, 64), 999u);
    EXPECT_EQ(chain::mortalEraBirth(4097, 4096), 4097u);
    // With period 8192 the step is 2: block 10001 has phase 1809, which rounds down to 1808 and so
    // names block 10000. With period 65536 the step is 16, and 70015 falls back to 70000. Up to
    // period 4096 the step is 1 and nothing is rounded.
    EXPECT_EQ(chain::mortalEraBirth(10001, 8192), 10000u);
    EXPECT_EQ(chain::mortalEraBirth(70015, 65536), 70000u);
    EXPECT_EQ(chain::encodeMortalEra(10001, 8192), chain::encodeMortalEra(10000, 8192));

    SigningParams p = transferParams();
    p.eraPeriod = 8192;
    p.birthBlock = 10001;
    // The builder refuses a birth block that the era bytes cannot express instead of rounding it,
    // because the hash beside it would belong to another block. Callers therefore round with
    // mortalEraBirth first and then look up the hash of that block.
    EXPECT_THROW(ExtrinsicBuilder().sign(p, devKey()), ArgumentError) << "no signature over the wrong hash";
    EXPECT_THROW(ExtrinsicBuilder().signingPayload(p), ArgumentError);
    p.birthBlock = chain::mortalEraBirth(10001, 8192);
    EXPECT_NO_THROW(ExtrinsicBuilder().sign(p, devKey()));
}

TEST(MortalEra, BirthBlockIsTheBlockBelowTheBestNeverBelowZero) {
    EXPECT_EQ(chain::eraBirthBlock(1000), 999u);
    EXPECT_EQ(chain::eraBirthBlock(64), 63u);
    EXPECT_EQ(chain::eraBirthBlock(1), 0u);
    // The argument is unsigned, so a plain best - 1 would wrap to a huge number at block 0.
    EXPECT_EQ(chain::eraBirthBlock(0), 0u);
}

TEST(SigningPayload, IsCallThenExtensionDataThenAdditionalSigned) {
    const ExtrinsicBuilder builder;
    const SigningParams p = transferParams();
    // The middle parts are era 7502, nonce 00 and tip 00, then the spec version 9 and transaction
    // version 1 as four little-endian bytes each. The whole comes to 44 + 4 + 8 + 64 = 120 bytes,
    // short enough for messageToSign to return it unhashed.
    const Bytes expected = cat({p.call, hex("0x75020000"), hex("0x0900000001000000"), p.genesisHash, p.birthBlockHash});
    EXPECT_EQ(hexOf(builder.signingPayload(p)), hexOf(expected));
    EXPECT_EQ(builder.messageToSign(p), expected);
}

TEST(SigningPayload, ExtensionDataCarriesNonceAndTipAsCompacts) {
    struct Case {
        std::uint32_t nonce;
        scale::BigInt tip;
        const char* hex;
    };
    // The cases step through the compact sizes. Values below 64 take one byte holding value * 4,
    // so nonce 5 becomes 14 and tip 1 becomes 04. 64 needs two bytes, 64 * 4 + 1 = 257, written 01
    // 01. The largest u32 takes the prefix 03 and four bytes, and 10^18 the prefix 13 and eight
    // bytes.
    const Case cases[] = {
        {0, 0, "0x75020000"},
        {5, 1, "0x75021404"},
        {64, 0, "0x7502010100"},
        {4294967295u, scale::BigInt("1000000000000000000"), "0x750203ffffffff13000064a7b3b6e00d"},
    };
    for (const auto& c : cases) {
        SigningParams p = transferParams();
        p.nonce = c.nonce;
        p.tip = c.tip;
        EXPECT_EQ(hexOf(ExtrinsicBuilder().extensionData(p)), c.hex) << c.nonce;
    }
}

// The largest transfer (u128 max amount, u32 max nonce) stays at 132 bytes, so
// a transfer is always signed whole.
TEST(SigningPayload, TransferPayloadIsAtMost132BytesAndSignedWhole) {
    SigningParams p = transferParams();
    p.call = transferCall(scale::powerOfTwo(128) - 1);
    p.nonce = 4294967295u;
    const ExtrinsicBuilder builder;
    const Bytes payload = builder.signingPayload(p);
    // The largest amount takes 17 bytes as a compact, so the call is 3 + 32 + 17 = 52. Era, a
    // five-byte nonce and a one-byte zero tip add 8, the versions 8 and the two hashes 64, which
    // gives 132.
    EXPECT_EQ(p.call.size(), 52u);
    EXPECT_EQ(payload.size(), 132u);
    EXPECT_EQ(builder.messageToSign(p), payload);
}

TEST(SigningPayload, LongerThan256BytesIsHashed) {
    SigningParams p = transferParams();
    // The 4 bytes are era, nonce and tip; the 72 are two four-byte versions and two 32-byte
    // hashes.
    p.call = Bytes(256 - 4 - 72, 0x05);  // payload of exactly 256 bytes: signed whole
    const ExtrinsicBuilder builder;
    EXPECT_EQ(builder.messageToSign(p).size(), 256u);
    p.call.push_back(0x05);  // 257 bytes: its Blake2b-256 is signed
    const Bytes payload = builder.signingPayload(p);
    ASSERT_EQ(payload.size(), 257u);
    EXPECT_EQ(builder.messageToSign(p), crypto::blake2b256(payload));

    const Bytes extrinsic = builder.sign(p, devKey());
    scale::Input in(extrinsic);
    scale::decodeLength(in);
    // Decoding the length moves the input past the prefix. The signature then follows 35 bytes
    // later, behind the version byte, the address kind, the 32-byte signer and the signature kind.
    const Bytes signature = slice(extrinsic, in.position() + 35, 64);
    const auto& pub = devKey().publicKey();
    EXPECT_TRUE(crypto::sr25519Verify(crypto::blake2b256(payload), signature, pub));
    // Verification must fail on the raw payload, or the test could not tell that the hash was what
    // got signed.
    EXPECT_FALSE(crypto::sr25519Verify(payload, signature, pub));
}

TEST(Extrinsic, LayoutBehindTheLengthPrefix) {
    const ExtrinsicBuilder builder;
    const SigningParams p = transferParams();  // nonce 0, tip 0
    const Bytes extrinsic = builder.sign(p, devKey());
    const auto& pub = devKey().publicKey();

    scale::Input in(extrinsic);
    const std::size_t length = scale::decodeLength(in);
    const std::size_t start = in.position();
    ASSERT_EQ(length, extrinsic.size() - start);
    // For the 44-byte call this is 147. The assertion stops the test on a mismatch, which keeps
    // the slices below inside the buffer. The versions and both hashes are absent from the sum
    // because they are signed over but not sent.
    ASSERT_EQ(length, 1 + 1 + 32 + 1 + 64 + 4 + p.call.size());

    // 0x84 is extrinsic version 4 with the top bit set to mark it as signed.
    EXPECT_EQ(extrinsic[start], 0x84);
    EXPECT_EQ(extrinsic[start + 1], 0x00);
    EXPECT_EQ(slice(extrinsic, start + 2, 32), Bytes(pub.begin(), pub.end()));
    EXPECT_EQ(extrinsic[start + 34], 0x01);
    const Bytes signature = slice(extrinsic, start + 35, 64);
    EXPECT_TRUE(crypto::sr25519Verify(builder.signingPayload(p), signature, pub));
    // Right behind the signature: the era, nonce 0, tip 0, then the call.
    EXPECT_EQ(hexOf(slice(extrinsic, start + 99, 4)), "0x75020000");
    EXPECT_EQ(slice(extrinsic, start + 103, p.call.size()), p.call);
}

// The estimate must have the size and fields of the real extrinsic although no key is used, so
// just the 64 signature bytes may differ.
TEST(Extrinsic, FeeEstimateFormDiffersOnlyInTheSignature) {
    const ExtrinsicBuilder builder;
    SigningParams p = transferParams();
    const Bytes signedBytes = builder.sign(p, devKey());
    const Bytes estimate = builder.buildForFeeEstimate(p, devKey().publicKey());
    ASSERT_EQ(estimate.size(), signedBytes.size());
    // A length from 64 to 16383 has a two-byte compact prefix. Here it is 147, so the signature
    // starts at 2 + 35 = 37.
    const std::size_t sigAt = 2 + 35;  // two-byte length prefix for this size
    EXPECT_EQ(slice(estimate, 0, sigAt), slice(signedBytes, 0, sigAt));
    EXPECT_EQ(slice(estimate, sigAt + 64, estimate.size() - sigAt - 64),
              slice(signedBytes, sigAt + 64, signedBytes.size() - sigAt - 64));
    EXPECT_FALSE(crypto::sr25519Verify(builder.signingPayload(p), slice(estimate, sigAt, 64), devKey().publicKey()));

    // The block hashes play no part in it.
    p.genesisHash = Bytes(32, 0);
    // An empty birth hash makes sign throw, yet the estimate comes out byte for byte the same.
    p.birthBlockHash.clear();
    EXPECT_EQ(builder.buildForFeeEstimate(p, devKey().publicKey()), estimate);
}

// Two kinds of refusal are kept apart: a hash of the right length but all zero counts as unknown
// and gives a StateError with a fixed text, while a wrong length gives an ArgumentError. Each case
// spoils one field of otherwise valid parameters.
TEST(Extrinsic, RefusesUnknownOrMalformedHashesWithNothingSigned) {
    struct Case {
        const char* label;
        void (*change)(SigningParams&);
        const char* text;  // null: an ArgumentError
    };
    const Case cases[] = {
        {"zero genesis", [](SigningParams& p) { p.genesisHash = Bytes(32, 0); },
         "The genesis hash is unknown (32 zero bytes). Nothing was signed."},
        {"zero birth hash", [](SigningParams& p) { p.birthBlockHash = Bytes(32, 0); },
         "The era's birth block hash is unknown (32 zero bytes). Nothing was signed."},
        {"short genesis", [](SigningParams& p) { p.genesisHash = Bytes(31, 1); }, nullptr},
        {"missing birth hash", [](SigningParams& p) { p.birthBlockHash.clear(); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SigningParams p = transferParams();
        c.change(p);
        try {
            ExtrinsicBuilder().sign(p, devKey());
            ADD_FAILURE() << "signed";
        } catch (const StateError& e) {
            // A null text marks a case that should have ended in ArgumentError, so it is ruled out
            // before the text is compared.
            ASSERT_NE(c.text, nullptr);
            EXPECT_STREQ(e.what(), c.text);
        } catch (const ArgumentError&) {
            EXPECT_EQ(c.text, nullptr);
        }
    }
}

// Each call has one wrong size, 31 bytes for the signer or 65 for the signature, while the other
// argument has its proper 32 or 64 bytes.
TEST(Extrinsic, AssembleChecksSignerAndSignatureSizes) {
    const ExtrinsicBuilder builder;
    const SigningParams p = transferParams();
    EXPECT_THROW(builder.assemble(p, Bytes(31, 1), Bytes(64, 1)), ArgumentError);
    EXPECT_THROW(builder.assemble(p, Bytes(32, 1), Bytes(65, 1)), ArgumentError);
}

}  // namespace

}  // namespace extrinsic_test
