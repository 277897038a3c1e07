/*
 * Tests the hashing stack from the bottom up. The Keccak permutation is wrapped in a small
 * SHA3-256 sponge and compared with OpenSSL, STROBE and Merlin are held to fixed outputs, and the
 * transcript's random generator is checked by comparing runs that differ in one input. Digests are
 * compared as hex text, so a failure prints both values.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <array>

#include "platform/crypto/hex.h"
#include "platform/crypto/keccak.h"
#include "platform/crypto/merlin.h"
#include "platform/crypto/strobe.h"

namespace nuv::crypto {
namespace {

// SHA3-256 as a sponge over our permutation (rate 136, padding 0x06 .. 0x80).
Bytes sha3WithOurKeccak(ByteView data) {
    constexpr std::size_t rate = 136;
    std::array<std::uint8_t, 200> state{};
    Bytes padded(data.begin(), data.end());
    // With 135 bytes the 0x06 is the block's last byte and the OR below makes it 0x86; with 136
    // bytes a second block of padding alone follows.
    padded.push_back(0x06);
    while (padded.size() % rate != 0) padded.push_back(0x00);
    padded.back() |= 0x80;
    for (std::size_t off = 0; off < padded.size(); off += rate) {
        // Input touches only the first 136 bytes; the other 64 carry over from block to block
        // through the permutation alone.
        for (std::size_t i = 0; i < rate; ++i) state[i] ^= padded[off + i];
        keccakF1600(state);
    }
    return Bytes(state.begin(), state.begin() + 32);
}

Bytes sha3FromOpenSsl(ByteView data) {
    Bytes out(32);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha3_256(), nullptr);
    return out;
}

TEST(Keccak, PermutationMatchesOpenSslSha3AcrossBlockBoundaries) {
    // Around the 136-byte rate: 0 and 135 bytes pad to one block, 136 and 137 to two, 272 to three
    // and 1000 to eight.
    for (std::size_t size : {0u, 1u, 135u, 136u, 137u, 272u, 1000u}) {
        SCOPED_TRACE(size);
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        EXPECT_EQ(toHex(sha3WithOurKeccak(data)), toHex(sha3FromOpenSsl(data)));
    }
}

// merlin's STROBE conformance protocol, with its published PRF outputs.
TEST(Strobe, ConformanceTestProtocol) {
    Strobe128 s(asBytes("Conformance Test Protocol"));
    const Bytes msg(1024, 99);
    s.metaAd(asBytes("ms"), false);
    // The true flag continues the operation begun with "ms", so both pieces count as one piece of
    // metadata.
    s.metaAd(asBytes("g"), true);
    s.ad(msg, false);

    std::array<std::uint8_t, 32> prf{};
    s.metaAd(asBytes("prf"), false);
    s.prf(prf, false);
    EXPECT_EQ(toHex(prf), "0xb48e645ca17c667fd5206ba57a6a228d72d8e1903814d3f17f622996d7cfefb0");

    s.metaAd(asBytes("key"), false);
    s.key(prf, false);
    // Cleared so that the second comparison cannot pass on bytes left from the first output.
    prf.fill(0);
    s.metaAd(asBytes("prf"), false);
    s.prf(prf, false);
    EXPECT_EQ(toHex(prf), "0x07e45cce8078cee259e3e375bb85d75610e2d1e1201c5f645045a194edd49ff8");
}

TEST(Merlin, SimpleTranscriptChallenge) {
    MerlinTranscript t("test protocol");
    t.appendMessage("some label", asBytes("some data"));
    std::array<std::uint8_t, 32> challenge{};
    t.challengeBytes("challenge", challenge);
    EXPECT_EQ(toHex(challenge), "0xd5a21972d0d5fe320c0d263fac7fffb8145aa640af6e9bca177c03c7efcf0615");
}

// Messages that wrap the sponge many times, interleaved with challenges.
TEST(Merlin, ComplexTranscriptChallenge) {
    MerlinTranscript t("test protocol");
    t.appendMessage("step1", asBytes("some data"));
    const Bytes data(1024, 99);
    std::array<std::uint8_t, 32> challenge{};
    // Each challenge is fed back in, so the value compared at the end, drawn in the 32nd round,
    // depends on the 31 before it.
    for (int i = 0; i < 32; ++i) {
        t.challengeBytes("challenge", challenge);
        t.appendMessage("bigdata", data);
        t.appendMessage("challengedata", challenge);
    }
    EXPECT_EQ(toHex(challenge), "0xa8c933f54fae76e3f9bea93648c1308e7dfa2152dd51674ff3ca438351cf003c");
}

TEST(Merlin, RngDependsOnTranscriptAndWitnessAndLeavesTranscriptAlone) {
    // A constant entropy source leaves the commitment and the witness as the only inputs that can
    // change the output.
    const RandomSource zeros = [](std::span<std::uint8_t> out) { std::fill(out.begin(), out.end(), 0); };
    auto draw = [&](const char* commitment, const char* witness) {
        MerlinTranscript t("test protocol");
        t.appendMessage("com", asBytes(commitment));
        std::array<std::uint8_t, 32> out{};
        t.buildRng().rekeyWithWitnessBytes("witness", asBytes(witness)).finalize(zeros).fillBytes(out);
        return out;
    };
    EXPECT_EQ(draw("c2", "w2"), draw("c2", "w2"));
    EXPECT_NE(draw("c1", "w1"), draw("c2", "w1"));
    EXPECT_NE(draw("c2", "w1"), draw("c2", "w2"));

    MerlinTranscript a("p");
    MerlinTranscript b("p");
    std::array<std::uint8_t, 32> scratch{};
    // Only `a` builds a generator; `b` is the control, so equal challenges show that drawing
    // random bytes left `a` unchanged.
    a.buildRng().finalize(zeros).fillBytes(scratch);
    std::array<std::uint8_t, 32> ca{};
    std::array<std::uint8_t, 32> cb{};
    a.challengeBytes("c", ca);
    b.challengeBytes("c", cb);
    EXPECT_EQ(ca, cb);
}

}  // namespace
}  // namespace nuv::crypto
