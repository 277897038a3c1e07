#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "platform/crypto/random.h"
#include "platform/crypto/strobe.h"

namespace nuv::crypto {

class MerlinTranscriptRng;
class MerlinTranscriptRngBuilder;

// A Merlin v1.0 transcript: labelled messages absorbed into STROBE-128, with
// challenges squeezed out of everything absorbed so far. Copies fork it.
class MerlinTranscript {
public:
    explicit MerlinTranscript(std::string_view label);

    void appendMessage(std::string_view label, ByteView message);
    void appendU64(std::string_view label, std::uint64_t value);
    void challengeBytes(std::string_view label, std::span<std::uint8_t> out);

    // A generator bound to this transcript, to the prover's secrets and to
    // external randomness; the transcript itself is left unchanged.
    MerlinTranscriptRngBuilder buildRng() const;

private:
    Strobe128 strobe_;
};

class MerlinTranscriptRngBuilder {
public:
    MerlinTranscriptRngBuilder& rekeyWithWitnessBytes(std::string_view label, ByteView witness);
    // Keys in 32 bytes drawn from `random`.
    MerlinTranscriptRng finalize(const RandomSource& random);

private:
    friend class MerlinTranscript;
    explicit MerlinTranscriptRngBuilder(const Strobe128& strobe) : strobe_(strobe) {}
    Strobe128 strobe_;
};

class MerlinTranscriptRng {
public:
    void fillBytes(std::span<std::uint8_t> out);

private:
    friend class MerlinTranscriptRngBuilder;
    explicit MerlinTranscriptRng(const Strobe128& strobe) : strobe_(strobe) {}
    Strobe128 strobe_;
};

}  // namespace nuv::crypto
