/*
 * Implements Merlin transcripts on top of a STROBE state. Messages are absorbed and challenges
 * drawn in sequence, so each challenge depends on what came before, and both sides of a protocol
 * must make the same calls in the same order. A random generator can be forked from a transcript:
 * buildRng starts a builder, witness bytes are keyed in, and finalize adds fresh entropy.
 */
#include "platform/crypto/merlin.h"

#include <array>
#include <limits>

#include "base/errors.h"
#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {

namespace {

// Encodes the length as four little-endian bytes, so 300 becomes 2c 01 00 00.
std::array<std::uint8_t, 4> lengthLe32(std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw RangeError("Transcript data is too long.");
    }
    const auto n = static_cast<std::uint32_t>(length);
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

}  // namespace

MerlinTranscript::MerlinTranscript(std::string_view label) : strobe_(asBytes("Merlin v1.0")) {
    appendMessage("dom-sep", asBytes(label));
}

void MerlinTranscript::appendMessage(std::string_view label, ByteView message) {
    // Computed first, so that an oversized message throws before the state is touched.
    const auto length = lengthLe32(message.size());
    strobe_.metaAd(asBytes(label), false);
    // The true flag continues the label's operation, making label and length one piece of
    // metadata. Framing by length keeps adjacent messages from running together.
    strobe_.metaAd(length, true);
    strobe_.ad(message, false);
}

void MerlinTranscript::appendU64(std::string_view label, std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes;
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    appendMessage(label, bytes);
}

void MerlinTranscript::challengeBytes(std::string_view label, std::span<std::uint8_t> out) {
    const auto length = lengthLe32(out.size());
    strobe_.metaAd(asBytes(label), false);
    // The requested size is absorbed too, so a 32-byte challenge is not the start of a 64-byte
    // one.
    strobe_.metaAd(length, true);
    strobe_.prf(out, false);
}

MerlinTranscriptRngBuilder MerlinTranscript::buildRng() const {
    return MerlinTranscriptRngBuilder(strobe_);
}

MerlinTranscriptRngBuilder& MerlinTranscriptRngBuilder::rekeyWithWitnessBytes(std::string_view label,
                                                                              ByteView witness) {
    const auto length = lengthLe32(witness.size());
    strobe_.metaAd(asBytes(label), false);
    strobe_.metaAd(length, true);
    // Keys the witness in rather than absorbing it as public data; returning the builder lets
    // calls be chained.
    strobe_.key(witness, false);
    return *this;
}

MerlinTranscriptRng MerlinTranscriptRngBuilder::finalize(const RandomSource& random) {
    std::array<std::uint8_t, 32> entropy{};
    // Fresh entropy makes the output differ between runs even when transcript and witness are the
    // same.
    random(entropy);
    strobe_.metaAd(asBytes("rng"), false);
    strobe_.key(entropy, false);
    wipe(entropy.data(), entropy.size());
    return MerlinTranscriptRng(strobe_);
}

void MerlinTranscriptRng::fillBytes(std::span<std::uint8_t> out) {
    const auto length = lengthLe32(out.size());
    // Binds the size of each request, here without a label.
    strobe_.metaAd(length, false);
    strobe_.prf(out, false);
}

}  // namespace nuv::crypto
