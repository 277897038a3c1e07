#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace nuv::crypto {

// SS58 addresses of 32-byte account ids:
// base58(prefix || account id || first 2 bytes of BLAKE2b-512("SS58PRE" || prefix || id)).
// Prefixes below 64 take one byte, 64..16383 two.

inline constexpr std::uint16_t kNuvSs58Prefix = 42;
inline constexpr std::uint16_t kMaxSs58Prefix = 16383;

using AccountId32 = std::array<std::uint8_t, 32>;

struct Ss58Address {
    AccountId32 accountId{};
    std::uint16_t prefix = 0;
};

// RangeError for a prefix above 16383 or the reserved 46 and 47;
// ArgumentError for an id that is not 32 bytes.
std::string ss58Encode(ByteView accountId, std::uint16_t prefix = kNuvSs58Prefix);

// Decodes any network prefix and verifies the checksum. FormatError on empty
// text, a non-base58 character, a length other than that of a 32-byte id, a
// reserved or malformed prefix and a bad checksum. The error text never
// repeats the input (a pasted secret must not end up in a message).
Ss58Address ss58Decode(std::string_view address);

// The account id of an address of any network prefix; none for text that is
// no address (ss58Decode refuses it).
std::optional<AccountId32> accountIdOf(std::string_view address);

}  // namespace nuv::crypto
