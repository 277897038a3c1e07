/*
 * Applies the 24 rounds of the Keccak-f[1600] permutation in place. The byte version loads the
 * state into 64-bit lanes, runs the lane version and stores the lanes back, so both give the same
 * result on any byte order. Temporary copies of the state are wiped at the end, since the state
 * may hold secrets.
 */
#include "platform/crypto/keccak.h"

#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {

namespace {

constexpr std::uint64_t kRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// Rho offsets and Pi destinations along the lane walk that starts at lane 1.
constexpr unsigned kRotations[24] = {1,  3,  6,  10, 15, 21, 28, 36, 45, 55, 2,  14,
                                     27, 41, 56, 8,  25, 43, 62, 18, 39, 61, 20, 44};
// Read in step with kRotations: entry i is the lane that receives the carried value after rotation
// by kRotations[i].
constexpr unsigned kPiLanes[24] = {10, 7,  11, 17, 18, 3, 5,  16, 8,  21, 24, 4,
                                   15, 23, 19, 13, 12, 2, 20, 14, 22, 9,  6,  1};

// Needs n from 1 to 63, because n = 0 would shift by 64, which is undefined. The rotations used
// here run from 1 to 62.
constexpr std::uint64_t rotl(std::uint64_t x, unsigned n) { return (x << n) | (x >> (64 - n)); }

}  // namespace

void keccakF1600(KeccakLanes& a) {
    std::uint64_t c[5];
    for (std::uint64_t rc : kRoundConstants) {
        // Theta
        for (int x = 0; x < 5; ++x) {
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        }
        for (int x = 0; x < 5; ++x) {
            // Adding 4 modulo 5 means the column to the left without a negative index: for x = 0
            // it is column 4.
            const std::uint64_t d = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5) {
                a[y + x] ^= d;
            }
        }
        // Rho and Pi
        std::uint64_t carried = a[1];
        // Each step saves a lane before overwriting it: lane 1 goes to lane 10, the old lane 10 to
        // lane 7, and so on until lane 1 is filled last. Lane 0 is not moved.
        for (int i = 0; i < 24; ++i) {
            const unsigned j = kPiLanes[i];
            const std::uint64_t next = a[j];
            a[j] = rotl(carried, kRotations[i]);
            carried = next;
        }
        // Chi
        for (int y = 0; y < 25; y += 5) {
            for (int x = 0; x < 5; ++x) {
                // Copies the row first, since each new lane needs the old values of its two
                // right-hand neighbours.
                c[x] = a[y + x];
            }
            for (int x = 0; x < 5; ++x) {
                a[y + x] = c[x] ^ (~c[(x + 1) % 5] & c[(x + 2) % 5]);
            }
        }
        // Iota
        a[0] ^= rc;
    }
    wipe(c, sizeof c);
}

void keccakF1600(std::array<std::uint8_t, 200>& state) {
    KeccakLanes lanes;
    for (int i = 0; i < 25; ++i) {
        std::uint64_t lane = 0;
        for (int b = 7; b >= 0; --b) {
            // Starts with the highest byte so that byte 0 ends up in the lowest 8 bits.
            lane = (lane << 8) | state[8 * i + b];
        }
        lanes[i] = lane;
    }
    keccakF1600(lanes);
    for (int i = 0; i < 25; ++i) {
        for (int b = 0; b < 8; ++b) {
            state[8 * i + b] = static_cast<std::uint8_t>(lanes[i] >> (8 * b));
        }
    }
    wipe(lanes.data(), sizeof lanes);
}

}  // namespace nuv::crypto
