/*
 * Turns 32-byte account ids into checksummed base58 text and back. Encoding joins prefix and id,
 * appends two checksum bytes and converts the whole; decoding checks length, prefix and checksum
 * before it hands out an id. Both directions share checksumOf and isReserved, and accountIdOf
 * turns the decoder's FormatError into an empty result.
 */
#include "platform/crypto/ss58.h"

#include <algorithm>

#include "base/errors.h"
#include "platform/crypto/base58.h"
#include "platform/crypto/hash.h"

namespace nuv::crypto {

namespace {

constexpr std::size_t kIdSize = 32;
constexpr std::size_t kChecksumSize = 2;

bool isReserved(std::uint16_t prefix) { return prefix == 46 || prefix == 47; }

Bytes prefixBytes(std::uint16_t prefix) {
    if (prefix < 64) {
        return {static_cast<std::uint8_t>(prefix)};
    }
    // The first byte takes the upper six bits of the prefix's low byte plus the 0x40 mark; the
    // second takes the remaining two bits above the prefix's high byte. Prefix 255 gives 0x7f
    // 0xc0. The limit of 16383 keeps the high byte within six bits.
    return {static_cast<std::uint8_t>(((prefix & 0xfc) >> 2) | 0x40),
            static_cast<std::uint8_t>((prefix >> 8) | ((prefix & 0x03) << 6))};
}

Bytes checksumOf(ByteView body) {
    Bytes input = toBytes("SS58PRE");
    input.insert(input.end(), body.begin(), body.end());
    Bytes digest = blake2b512(input);
    digest.resize(kChecksumSize);
    return digest;
}

}  // namespace

std::string ss58Encode(ByteView accountId, std::uint16_t prefix) {
    if (accountId.size() != kIdSize) {
        throw ArgumentError("An SS58 account id must be 32 bytes.");
    }
    if (prefix > kMaxSs58Prefix || isReserved(prefix)) {
        throw RangeError("SS58 prefix is out of range or reserved.");
    }
    Bytes body = prefixBytes(prefix);
    body.insert(body.end(), accountId.begin(), accountId.end());
    const Bytes checksum = checksumOf(body);
    body.insert(body.end(), checksum.begin(), checksum.end());
    return base58Encode(body);
}

Ss58Address ss58Decode(std::string_view address) {
    if (address.empty()) {
        throw FormatError("Invalid empty address passed");
    }
    // No 32-byte id needs more than 50 characters; this also bounds the
    // quadratic base58 decoding of pasted junk.
    if (address.size() > 64) {
        throw FormatError("Invalid decoded address length");
    }
    const std::optional<Bytes> decoded = base58Decode(address);
    if (!decoded) {
        throw FormatError("Invalid base58 character in address");
    }
    const Bytes& data = *decoded;
    // Either 35 or 36 bytes; this also guarantees that data[0] and data[1] exist.
    if (data.size() != 1 + kIdSize + kChecksumSize && data.size() != 2 + kIdSize + kChecksumSize) {
        throw FormatError("Invalid decoded address length");
    }
    if ((data[0] & 0x80) != 0) {
        throw FormatError("Invalid decoded address prefix");
    }
    const std::size_t prefixSize = data[0] < 64 ? 1 : 2;
    // Now that the first byte has fixed the prefix size, the total must match it: 36 bytes
    // starting with 42 are refused.
    if (data.size() != prefixSize + kIdSize + kChecksumSize) {
        throw FormatError("Invalid decoded address length");
    }
    Ss58Address out;
    if (prefixSize == 1) {
        out.prefix = data[0];
    } else {
        // Reverses prefixBytes: 0x4b 0x01 gives 0x2c from the first byte and 256 from the second,
        // so 300.
        out.prefix = static_cast<std::uint16_t>(((data[0] & 0x3f) << 2) | (data[1] >> 6) |
                                                ((data[1] & 0x3f) << 8));
    }
    if (isReserved(out.prefix)) {
        throw FormatError("Invalid decoded address prefix");
    }
    const ByteView body(data.data(), prefixSize + kIdSize);
    const Bytes checksum = checksumOf(body);
    if (!std::equal(checksum.begin(), checksum.end(), data.end() - kChecksumSize)) {
        throw FormatError("Invalid decoded address checksum");
    }
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(prefixSize), kIdSize, out.accountId.begin());
    return out;
}

std::optional<AccountId32> accountIdOf(std::string_view address) {
    try {
        return ss58Decode(address).accountId;
    } catch (const FormatError&) {
        // Other exceptions, such as a failed allocation, still reach the caller.
        return std::nullopt;
    }
}

}  // namespace nuv::crypto
