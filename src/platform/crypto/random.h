#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "base/bytes.h"

namespace nuv::crypto {

// Makes sure libsodium is initialised; cheap after the first call and safe
// from any thread. Every function of this library that needs it calls it.
void ensureSodiumReady();

// A source of random bytes: fills the span it is given. The system source is
// the operating system's secure generator; tests pass their own.
using RandomSource = std::function<void(std::span<std::uint8_t>)>;

// The operating system's secure random generator.
const RandomSource& systemRandom();

void fillRandom(std::span<std::uint8_t> out);
Bytes randomBytes(std::size_t count);

}  // namespace nuv::crypto
