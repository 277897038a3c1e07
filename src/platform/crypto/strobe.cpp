/*
 * A sponge over a 200-byte Keccak state. Each public operation goes through beginOp, which absorbs
 * a short header, and then through one loop that XORs data in, overwrites state bytes or reads
 * them out. The loops share pos_ and call runF when it reaches the rate, so output depends on all
 * earlier operations and their order.
 */
#include "platform/crypto/strobe.h"

#include <algorithm>

#include "base/errors.h"
#include "platform/crypto/keccak.h"
#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {

namespace {

// Rate of STROBE-128 over Keccak-f[1600]: 200 - 2 * 128/8 - 2 bytes.
constexpr std::uint8_t kRate = 166;

constexpr std::uint8_t kFlagI = 1 << 0;
constexpr std::uint8_t kFlagA = 1 << 1;
constexpr std::uint8_t kFlagC = 1 << 2;
constexpr std::uint8_t kFlagT = 1 << 3;
constexpr std::uint8_t kFlagM = 1 << 4;
constexpr std::uint8_t kFlagK = 1 << 5;

}  // namespace

Strobe128::Strobe128(ByteView protocolLabel) {
    const std::uint8_t header[6] = {1, kRate + 2, 1, 0, 1, 96};
    static constexpr char kVersion[] = "STROBEv1.0.2";
    std::copy(std::begin(header), std::end(header), state_.begin());
    // Twelve characters, without the terminating zero.
    std::copy(kVersion, kVersion + 12, state_.begin() + 6);
    keccakF1600(state_);
    metaAd(protocolLabel, false);
}

Strobe128::~Strobe128() { wipe(state_.data(), state_.size()); }

void Strobe128::metaAd(ByteView data, bool more) {
    beginOp(kFlagM | kFlagA, more);
    absorb(data);
}

void Strobe128::ad(ByteView data, bool more) {
    beginOp(kFlagA, more);
    absorb(data);
}

void Strobe128::prf(std::span<std::uint8_t> out, bool more) {
    beginOp(kFlagI | kFlagA | kFlagC, more);
    squeeze(out);
}

void Strobe128::key(ByteView data, bool more) {
    beginOp(kFlagA | kFlagC, more);
    overwrite(data);
}

void Strobe128::runF() {
    // pos_ can equal kRate here; the last two marks then both fall on byte 167, still inside the
    // state.
    state_[pos_] ^= posBegin_;
    state_[pos_ + 1] ^= 0x04;
    state_[kRate + 1] ^= 0x80;
    keccakF1600(state_);
    pos_ = 0;
    posBegin_ = 0;
}

void Strobe128::absorb(ByteView data) {
    for (std::uint8_t byte : data) {
        state_[pos_] ^= byte;
        if (++pos_ == kRate) {
            runF();
        }
    }
}

void Strobe128::overwrite(ByteView data) {
    for (std::uint8_t byte : data) {
        state_[pos_] = byte;
        if (++pos_ == kRate) {
            runF();
        }
    }
}

void Strobe128::squeeze(std::span<std::uint8_t> out) {
    for (std::uint8_t& byte : out) {
        byte = state_[pos_];
        // Clearing bytes already handed out keeps them from being recovered from a later state.
        state_[pos_] = 0;
        if (++pos_ == kRate) {
            runF();
        }
    }
}

void Strobe128::beginOp(std::uint8_t flags, bool more) {
    // A continuation absorbs no header, so ad("ab", false) then ad("c", true) leaves the same
    // state as ad("abc", false).
    if (more) {
        if (curFlags_ != flags) {
            throw ArgumentError("A STROBE operation can only be continued by one of its own kind.");
        }
        return;
    }
    if ((flags & kFlagT) != 0) {
        throw ArgumentError("STROBE transport operations are not supported.");
    }
    const std::uint8_t oldBegin = posBegin_;
    // Counted from 1, so that 0 can mean an earlier block. It is set before the header is absorbed
    // because that may trigger runF, which mixes it in.
    posBegin_ = static_cast<std::uint8_t>(pos_ + 1);
    curFlags_ = flags;
    const std::uint8_t mark[2] = {oldBegin, flags};
    absorb(mark);
    // Cipher and key operations start on a fresh block.
    if ((flags & (kFlagC | kFlagK)) != 0 && pos_ != 0) {
        runF();
    }
}

}  // namespace nuv::crypto
