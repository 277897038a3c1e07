/*
 * Writes bytes as lower-case hex and reads hex back, applying the prefix rule before libsodium
 * decodes the digits.
 */
#include "platform/crypto/hex.h"

#include <sodium.h>

#include "base/errors.h"

namespace nuv::crypto {

std::string toHex(ByteView bytes, bool withPrefix) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + 2);
    if (withPrefix) {
        out += "0x";
    }
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0f];
    }
    return out;
}

Bytes fromHex(std::string_view text, HexPrefix prefix) {
    // Matches a lower-case "x" alone; "0X" stays in the text and is refused as a non-digit.
    const bool hasPrefix = text.size() >= 2 && text[0] == '0' && text[1] == 'x';
    if (prefix == HexPrefix::Required && !hasPrefix) {
        throw FormatError("Hex text must start with \"0x\".");
    }
    // Under Forbidden the prefix is left in place, so its "x" makes the decode fail.
    if (prefix != HexPrefix::Forbidden && hasPrefix) {
        text.remove_prefix(2);
    }
    if (text.size() % 2 != 0) {
        throw FormatError("Hex text has an odd number of digits.");
    }
    Bytes out(text.size() / 2);
    // Empty text, or a bare "0x" where a prefix is accepted, decodes to zero bytes.
    if (text.empty()) {
        return out;
    }
    std::size_t length = 0;
    // Constant-time decoding: the text may be a secret key.
    if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                       nullptr) != 0 ||
        length != out.size()) {
        throw FormatError("Hex text holds a character that is not a hexadecimal digit.");
    }
    return out;
}

}  // namespace nuv::crypto
