#pragma once

#include "base/bytes.h"
#include "scale/bigint.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace nuv::scale {

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// By content, so equal byte lists hash equally whatever holds them.
inline std::size_t hashBytes(ByteView bytes) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::size_t hashString(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// By numeric value.
std::size_t hashBigInt(const BigInt& value);

}  // namespace nuv::scale
