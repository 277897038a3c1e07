#pragma once
// A hash of text that an outsider cannot aim at: SipHash-2-4 under a key
// drawn at random once per process. Tables indexed by text that a node or a
// damaged store chose (the keys of a JSON object) use it, so that no text can
// make many of its keys land together; an unkeyed hash, or one whose seed is
// fixed, has families of colliding keys that work against every run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nuv {

using SipHashKey = std::array<std::uint8_t, 16>;

// SipHash-2-4 of the bytes under the key, as its authors define it.
std::uint64_t sipHash24(const SipHashKey& key, std::string_view bytes);

// The same under this process's own random key.
std::uint64_t keyedHash(std::string_view bytes);

// keyedHash for unordered containers of text.
struct KeyedTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::size_t(keyedHash(text)); }
};

}  // namespace nuv
