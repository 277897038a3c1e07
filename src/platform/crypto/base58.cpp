/*
 * Converts between bytes and base-58 text by treating the input as one large number and changing
 * its base with repeated multiply-and-add. Both directions build their digits least significant
 * first, so a carry can append at the end, and reverse them for output. Leading zeros add nothing
 * to a number's value, so they are counted beforehand and put back in front.
 */
#include "platform/crypto/base58.h"

#include <array>

namespace nuv::crypto {

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

constexpr std::array<int, 128> makeDigitTable() {
    std::array<int, 128> table{};
    for (int& entry : table) {
        entry = -1;
    }
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
    return table;
}

// Codes of 128 and above lie outside the table, so a lookup needs a bounds check first.
constexpr std::array<int, 128> kDigits = makeDigitTable();

}  // namespace

std::string base58Encode(ByteView bytes) {
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) {
        ++zeros;
    }
    // Base-58 digits, least significant first; log(256)/log(58) < 1.37.
    std::string digits;
    digits.reserve((bytes.size() - zeros) * 137 / 100 + 1);
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        unsigned carry = bytes[i];
        for (char& d : digits) {
            // Multiplies the number so far by 256 and adds the new byte. Bytes 01 00 give digit 1,
            // then 256 = 4 * 58 + 24, so the digits are 24, 4 and the text is "5R".
            carry += static_cast<unsigned>(d) << 8;
            d = static_cast<char>(carry % 58);
            carry /= 58;
        }
        while (carry != 0) {
            digits.push_back(static_cast<char>(carry % 58));
            carry /= 58;
        }
    }
    std::string out(zeros, '1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        out += kAlphabet[static_cast<unsigned char>(*it)];
    }
    return out;
}

std::optional<Bytes> base58Decode(std::string_view text) {
    std::size_t ones = 0;
    while (ones < text.size() && text[ones] == '1') {
        ++ones;
    }
    // Bytes, least significant first.
    Bytes value;
    value.reserve(text.size());
    for (std::size_t i = ones; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= kDigits.size() || kDigits[c] < 0) {
            return std::nullopt;
        }
        unsigned carry = static_cast<unsigned>(kDigits[c]);
        for (std::uint8_t& b : value) {
            // The inverse step: "5R" holds 4, then 4 * 58 + 24 = 256, stored as bytes 00, 01.
            carry += static_cast<unsigned>(b) * 58;
            b = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        while (carry != 0) {
            value.push_back(static_cast<std::uint8_t>(carry & 0xff));
            carry >>= 8;
        }
    }
    Bytes out(ones, 0);
    out.insert(out.end(), value.rbegin(), value.rend());
    return out;
}

}  // namespace nuv::crypto
