#include "wallet/text.h"

#include <array>

namespace nuv::wallet {

namespace {

// Length of the white-space character at the start of s (0 when none).
std::size_t leadingSpace(std::string_view s) {
    if (s.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    // Every other space below starts with one of these bytes.
    if (c != 0xc2 && c != 0xe1 && c != 0xe2 && c != 0xe3 && c != 0xef) return 0;
    static constexpr std::array<std::string_view, 20> kUnicodeSpaces = {
        "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
        "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
        "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
        "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80", "\xef\xbb\xbf"};
    for (auto space : kUnicodeSpaces) {
        if (s.starts_with(space)) return space.size();
    }
    return 0;
}

std::size_t trailingSpace(std::string_view s) {
    if (s.empty()) return 0;
    // A text that ends in an ASCII character other than white space, the
    // common case, ends in no space.
    const unsigned char last = static_cast<unsigned char>(s.back());
    if (last < 0x80 && last != ' ' && (last < 0x09 || last > 0x0d)) return 0;
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        const auto tail = s.substr(s.size() - n);
        if (leadingSpace(tail) == n) return n;
    }
    return 0;
}

}  // namespace

std::string_view trimWhitespace(std::string_view text) {
    while (const std::size_t n = leadingSpace(text)) text.remove_prefix(n);
    while (const std::size_t n = trailingSpace(text)) text.remove_suffix(n);
    return text;
}

}  // namespace nuv::wallet
