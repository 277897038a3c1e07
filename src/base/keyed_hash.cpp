/*
 * Computes SipHash-2-4 over a byte string, either under a key the caller passes or under one drawn
 * at the first keyedHash call and kept until the process ends. Key and message are read as
 * little-endian 64-bit words, mixed into a four-word state and folded into one 64-bit result.
 * Values from keyedHash differ between runs, so they must not be stored or compared across
 * processes.
 */
#include "base/keyed_hash.h"

#include <chrono>
#include <cstring>
#include <random>

namespace nuv {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Building the word from p[7] down to p[0] makes the result independent of the host's byte order
// and of p's alignment.
std::uint64_t littleEndian64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    // The word enters v3 before the two rounds and v0 after them; both halves are part of the
    // algorithm, so the order is fixed.
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
};

SipHashKey processKey() {
    // random_device is the system's source; the clock only guards against a
    // platform whose random_device is a fixed sequence.
    std::random_device device;
    SipHashKey key{};
    for (std::size_t i = 0; i < key.size(); i += 4) {
        const std::uint32_t word = device();
        std::memcpy(key.data() + i, &word, 4);
    }
    const auto now = std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // XOR into the first 8 bytes keeps whatever randomness the device gave them.
    for (std::size_t i = 0; i < 8; ++i) key[i] ^= std::uint8_t(now >> (8 * i));
    return key;
}

}  // namespace

std::uint64_t sipHash24(const SipHashKey& key, std::string_view bytes) {
    const std::uint64_t k0 = littleEndian64(key.data());
    const std::uint64_t k1 = littleEndian64(key.data() + 8);
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() & ~std::size_t(7);
    for (std::size_t i = 0; i < whole; i += 8) s.absorb(littleEndian64(p + i));
    // The last word carries the length modulo 256 in its top byte and the up to seven leftover
    // bytes below. For 10 bytes, whole is 8, last starts as 0x0A << 56, and p[8] and p[9] fill its
    // low 16 bits. Empty input still absorbs one word.
    std::uint64_t last = std::uint64_t(bytes.size() & 0xff) << 56;
    for (std::size_t i = whole; i < bytes.size(); ++i) last |= std::uint64_t(p[i]) << (8 * (i - whole));
    s.absorb(last);
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t keyedHash(std::string_view bytes) {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const SipHashKey key = processKey();
    return sipHash24(key, bytes);
}

}  // namespace nuv
