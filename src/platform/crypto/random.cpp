/*
 * Random bytes from libsodium, with its initialisation folded in: both randomBytes and the
 * systemRandom source go through fillRandom, which calls ensureSodiumReady before drawing.
 */
#include "platform/crypto/random.h"

#include <sodium.h>

#include "base/errors.h"

namespace nuv::crypto {

void ensureSodiumReady() {
    // sodium_init is itself idempotent; the static keeps the check to one call.
    static const bool ready = sodium_init() >= 0;
    // A failed start is remembered as well: later calls throw again without another attempt.
    if (!ready) {
        throw StateError("The cryptographic library could not be initialised.");
    }
}

void fillRandom(std::span<std::uint8_t> out) {
    ensureSodiumReady();
    if (!out.empty()) {
        randombytes_buf(out.data(), out.size());
    }
}

const RandomSource& systemRandom() {
    static const RandomSource source = [](std::span<std::uint8_t> out) { fillRandom(out); };
    return source;
}

Bytes randomBytes(std::size_t count) {
    Bytes out(count);
    fillRandom(out);
    return out;
}

}  // namespace nuv::crypto
