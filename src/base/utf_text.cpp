/*
 * Decodes UTF-8 one character at a time and builds on that the validation, the UTF-16 measuring
 * and cutting, and the escaping of text for display. wellFormedLength is the strict decoder behind
 * validation, white-space detection and, through readCharacter, the escaping functions.
 * utf16Length, utf16Prefix and toUtf16 trust the lead byte instead, so their input has to be valid
 * already. No state is kept between calls.
 */
#include "base/utf_text.h"

#include <algorithm>
#include <cstdint>

namespace nuv {

namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

// Where char is signed, a byte above 0x7F would be negative and fail the range comparisons below;
// the cast prevents that.
unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Bytes of the character at s[i] when it is well-formed, else 0; `consumed`
// is then the length of its maximal ill-formed subpart (at least 1).
std::size_t wellFormedLength(std::string_view s, std::size_t i, std::size_t& consumed) {
    const unsigned char c = byteAt(s, i);
    consumed = 1;
    if (c < 0x80) return 1;
    std::size_t length = 0;
    // Only the second byte's range depends on the lead byte. E0 needs at least A0 and F0 at least
    // 90, because lower values would spell in three or four bytes a character that fits in fewer.
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c == 0xe0) {
        length = 3, low = 0xa0;
    } else if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) {
        length = 3;
    } else if (c == 0xed) {
        length = 3, high = 0x9f;  // no UTF-16 surrogates
    } else if (c == 0xf0) {
        length = 4, low = 0x90;
    } else if (c >= 0xf1 && c <= 0xf3) {
        length = 4;
    } else if (c == 0xf4) {
        length = 4, high = 0x8f;  // nothing above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5
        // upwards end here, with consumed still 1.
        return 0;
    }
    std::size_t j = i + 1;
    // The loop stops at the first byte that does not fit and leaves it for the next character. For
    // E2 82 41, j stops at 41, so consumed is 2 against a length of 3 and the result is 0; 41 is
    // then read as "A".
    for (std::size_t k = 1; k < length; ++k, ++j) {
        if (j >= s.size()) break;
        const unsigned char b = byteAt(s, j);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xbf)) break;
    }
    consumed = j - i;
    return consumed == length ? length : 0;
}

// Byte length of a (valid) character from its lead byte.
std::size_t charLength(unsigned char lead) {
    // A continuation byte would come out as 2 here, so the index passed by callers must stand on a
    // character boundary.
    if (lead < 0x80) return 1;
    if (lead < 0xe0) return 2;
    if (lead < 0xf0) return 3;
    return 4;
}

std::uint32_t codePointAt(std::string_view s, std::size_t i, std::size_t length) {
    const unsigned char lead = byteAt(s, i);
    if (length == 1) return lead;
    // The mask strips the length marker from the lead byte, and each further byte adds six bits.
    // For E2 82 AC the mask is 0x0F, and cp goes 0x2, 0x82, 0x20AC.
    std::uint32_t cp = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byteAt(s, i + k) & 0x3f);
    return cp;
}

bool isWhiteSpace(std::uint32_t cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0d) || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
           cp == 0x3000 || cp == 0xfeff;
}

}  // namespace

std::string validUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // Only a starting size: a replacement takes three bytes and may stand for a single bad one, so
    // the output can outgrow it.
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t consumed = 0;
        if (const std::size_t length = wellFormedLength(text, i, consumed)) {
            out.append(text.substr(i, length));
        } else {
            out.append(kReplacement);
        }
        // consumed equals the length of a well-formed character and is at least 1 for a bad one,
        // so both branches advance and the loop ends.
        i += consumed;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t consumed = 0;
        if (wellFormedLength(text, i, consumed) == 0) return false;
        i += consumed;
    }
    return true;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); i += charLength(byteAt(text, i))) {
        // Four-byte characters are the ones above U+FFFF, which UTF-16 writes as a surrogate pair.
        units += charLength(byteAt(text, i)) == 4 ? 2 : 1;
    }
    return units;
}

std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0, i = 0;
    while (i < text.size()) {
        const std::size_t length = charLength(byteAt(text, i));
        const std::size_t need = length == 4 ? 2 : 1;
        // The second test keeps a character whose bytes run past the end out of the prefix. With
        // maxUnits 2, "a" followed by U+1F600 gives "a": the pair would bring the count to 3.
        if (units + need > maxUnits || i + length > text.size()) break;
        units += need;
        i += length;
    }
    // The result is a view into the caller's text and lives no longer than that text.
    return text.substr(0, i);
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    // A character never takes more UTF-16 units than UTF-8 bytes, so this is enough for the whole
    // result.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // The clamp keeps codePointAt from reading past the end when the last character is cut
        // short.
        const std::size_t length = std::min(charLength(byteAt(text, i)), text.size() - i);
        const std::uint32_t cp = codePointAt(text, i, length);
        if (cp >= 0x10000) {
            // The 20 bits left after subtracting 0x10000 are split in two halves of ten. U+1F600
            // leaves 0xF600, whose halves 0x3D and 0x200 give D83D and DE00.
            out += static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return out;
}

namespace {

// The format characters (general category Cf) of Unicode 15.1, as ranges.
constexpr struct {
    // Both ends belong to the range. The table must stay in ascending order, because isInvisible
    // stops at the first range that begins above the character.
    char32_t first, last;
} kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// "\u" and the code point in upper-case hex, at least four digits.
void appendEscape(std::string& out, char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    // Digits come out lowest first and are written back in reverse; n < 4 supplies the leading
    // zeros. 0xAD yields D, A, 0, 0 and is written as 00AD.
    for (std::uint32_t v = c; v != 0 || n < 4; v >>= 4) digits[n++] = kHex[v & 0xF];
    out += "\\u";
    while (n > 0) out += digits[--n];
}

// Has to agree with appendEscape, since bounded counts this width before the escape is written:
// two characters plus the digits, so U+200B takes 6 and U+E0001 takes 7.
std::size_t escapeLength(char32_t c) { return c > 0xFFFFF ? 8 : c > 0xFFFF ? 7 : 6; }

// One character of possibly ill-formed text: its code point, or U+FFFD for an
// ill-formed subpart (`wellFormed` false), and how many bytes it took.
char32_t readCharacter(std::string_view s, std::size_t i, std::size_t& consumed, bool& wellFormed) {
    const std::size_t length = wellFormedLength(s, i, consumed);
    wellFormed = length != 0;
    return wellFormed ? char32_t(codePointAt(s, i, length)) : char32_t(0xFFFD);
}

// The character as escapeInvisible writes it.
void appendShown(std::string& out, std::string_view bytes, char32_t c, bool wellFormed) {
    // This test comes first so that a well-formed but invisible character is not copied through by
    // the next branch.
    if (isInvisible(c)) {
        appendEscape(out, c);
    } else if (wellFormed) {
        out.append(bytes);
    } else {
        out.append(kReplacement);
    }
}

// Whether `rest` is exactly the mark that outsideText puts after a cut.
bool isCutMark(std::string_view rest) {
    if (!rest.starts_with(kCutMark)) return false;
    rest.remove_prefix(kCutMark.size());
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // At least one digit is required and nothing may follow the closing bracket. The number itself
    // is not compared with the current limit.
    return digits > 0 && rest.substr(digits) == " characters)";
}

}  // namespace

bool isInvisible(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
    // The table starts at U+00AD, so whatever passed the control check and lies below it is
    // visible without a search.
    if (c < 0xAD) return false;
    for (const auto& range : kFormatCharacters) {
        if (c < range.first) return false;
        if (c <= range.last) return true;
    }
    return false;
}

std::string escapeInvisible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t consumed = 0;
        bool wellFormed = false;
        const char32_t c = readCharacter(text, i, consumed, wellFormed);
        appendShown(out, text.substr(i, consumed), c, wellFormed);
        i += consumed;
    }
    return out;
}

namespace {

// outsideText (oneLine) or outsideBlock: the same cut, the same escapes.
std::string bounded(std::string_view text, std::size_t limit, bool oneLine) {
    std::string out;
    // The 32 spare bytes hold the cut mark for limits of up to five digits: 3 for the ellipsis, 12
    // for the words before the number, 5 digits and 12 after.
    out.reserve(std::min(text.size(), limit) + 32);
    std::size_t units = 0;
    // On one line, a space (one for a run of line breaks) is written only
    // once a character follows it, so that none ends the text.
    bool spacePending = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t consumed = 0;
        bool wellFormed = false;
        const char32_t c = readCharacter(text, i, consumed, wellFormed);
        if (oneLine && (c == ' ' || c == '\r' || c == '\n')) {
            // While nothing has been written no space becomes pending, which drops leading ones.
            spacePending = !out.empty();
            i += consumed;
            continue;
        }
        const std::string_view rest = text.substr(i);
        // Cut before: its mark stays as it is.
        if (c == 0x2026 && isCutMark(rest)) {
            out.append(rest);
            return out;
        }
        // Only the line feed is exempt in a block; tabs and carriage returns are still escaped
        // there.
        const bool kept = !oneLine && c == '\n';
        const std::size_t width =
            (spacePending ? 1 : 0) + (isInvisible(c) && !kept ? escapeLength(c) : c > 0xFFFF ? 2 : 1);
        // The pending space and the whole escape are counted before anything is written, so
        // neither is left half done. With limit 8, "abc" followed by U+200B needs 3 + 6 = 9 units,
        // so the cut falls after "abc". The mark comes on top of the limit.
        if (units + width > limit) {
            out.append(kCutMark);
            out += std::to_string(limit) + " characters)";
            return out;
        }
        if (spacePending) out += ' ';
        spacePending = false;
        units += width;
        if (kept) {
            out += '\n';
        } else {
            appendShown(out, rest.substr(0, consumed), c, wellFormed);
        }
        i += consumed;
    }
    return out;
}

}  // namespace

std::string outsideText(std::string_view text, std::size_t limit) { return bounded(text, limit, true); }

std::string outsideBlock(std::string_view text, std::size_t limit) { return bounded(text, limit, false); }

std::size_t leadingWhiteSpace(std::string_view text) {
    // wellFormedLength reads the first byte without a bounds check, so empty text has to leave
    // here.
    if (text.empty()) return 0;
    std::size_t consumed = 0;
    const std::size_t length = wellFormedLength(text, 0, consumed);
    if (length == 0) return 0;
    // The result counts bytes, not characters: U+3000 is E3 80 80 and gives 3.
    return isWhiteSpace(codePointAt(text, 0, length)) ? length : 0;
}

}  // namespace nuv
