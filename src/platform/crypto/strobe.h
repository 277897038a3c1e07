#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/bytes.h"

namespace nuv::crypto {

// The part of STROBE-128 (v1.0.2) that Merlin transcripts use: meta-AD, AD,
// PRF and KEY, without transport or direction handling. Copies are
// independent forks of the same state; the state is wiped on destruction.
class Strobe128 {
public:
    explicit Strobe128(ByteView protocolLabel);
    Strobe128(const Strobe128&) = default;
    Strobe128& operator=(const Strobe128&) = default;
    ~Strobe128();

    // `more` continues the previous operation, which must be of the same kind.
    void metaAd(ByteView data, bool more);
    void ad(ByteView data, bool more);
    void prf(std::span<std::uint8_t> out, bool more);
    void key(ByteView data, bool more);

private:
    void runF();
    void absorb(ByteView data);
    void overwrite(ByteView data);
    void squeeze(std::span<std::uint8_t> out);
    void beginOp(std::uint8_t flags, bool more);

    std::array<std::uint8_t, 200> state_{};
    std::uint8_t pos_ = 0;
    std::uint8_t posBegin_ = 0;
    std::uint8_t curFlags_ = 0;
};

}  // namespace nuv::crypto
