/*
 * Checks, repairs and measures UTF-8 text and converts it to UTF-16. validUtf8, isValidUtf8 and
 * leadingWhiteSpace rest on wellFormedLength, which tests the bytes of a sequence one by one, so
 * they take arbitrary input. utf16Length, utf16Prefix and toUtf16 go by the lead byte alone and
 * count on valid text, which validUtf8 can supply. escapeInvisible repairs its input itself before
 * handing it to Qt.
 */
#include "predictions/utf_text.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace nuv::predictions {

namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Bytes of the character at s[i] when it is well-formed, else 0; `consumed`
// is then the length of its maximal ill-formed subpart (at least 1).
std::size_t wellFormedLength(std::string_view s, std::size_t i, std::size_t& consumed) {
    const unsigned char c = byteAt(s, i);
    consumed = 1;
    if (c < 0x80) return 1;
    std::size_t length = 0;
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
        return 0;
    }
    // Stops at the first byte that does not fit, without taking it in. E2 82 41 gives consumed 2,
    // so one replacement stands for E2 82 and 41 is read afresh; ED A0 80 gives consumed 1, as A0
    // is above 9f.
    std::size_t j = i + 1;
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
    if (lead < 0x80) return 1;
    if (lead < 0xe0) return 2;
    if (lead < 0xf0) return 3;
    return 4;
}

std::uint32_t codePointAt(std::string_view s, std::size_t i, std::size_t length) {
    const unsigned char lead = byteAt(s, i);
    if (length == 1) return lead;
    // The shift leaves a mask for the lead byte's payload bits: 0x1f for two bytes, 0x0f for
    // three, 0x07 for four.
    std::uint32_t cp = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byteAt(s, i + k) & 0x3f);
    return cp;
}

// Takes in the no-break space and U+FEFF, but not the zero-width space U+200B.
bool isWhiteSpace(std::uint32_t cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0d) || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
           cp == 0x3000 || cp == 0xfeff;
}

}  // namespace

std::string validUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t consumed = 0;
        if (const std::size_t length = wellFormedLength(text, i, consumed)) {
            out.append(text.substr(i, length));
        } else {
            out.append(kReplacement);
        }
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
        // A four-byte character lies above U+FFFF and needs a surrogate pair, hence two units.
        units += charLength(byteAt(text, i)) == 4 ? 2 : 1;
    }
    return units;
}

std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0, i = 0;
    while (i < text.size()) {
        const std::size_t length = charLength(byteAt(text, i));
        const std::size_t need = length == 4 ? 2 : 1;
        // Stops before a character that does not fit whole, so a surrogate pair is not split: a
        // letter and an emoji with maxUnits 2 yield just the letter.
        if (units + need > maxUnits || i + length > text.size()) break;
        units += need;
        i += length;
    }
    return text.substr(0, i);
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Clamped so that a sequence cut off by the end of the text is not read past it.
        const std::size_t length = std::min(charLength(byteAt(text, i)), text.size() - i);
        const std::uint32_t cp = codePointAt(text, i, length);
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D and the low ten,
            // 0x200, give DE00.
            out += static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return out;
}

std::string escapeInvisible(std::string_view text) {
    const std::string valid = validUtf8(text);
    const QString read = QString::fromUtf8(valid.data(), static_cast<qsizetype>(valid.size()));
    QString out;
    out.reserve(read.size());
    // Read as code points, because one half of a surrogate pair would not show the character's
    // category.
    for (const char32_t c : read.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += QStringLiteral("\\u") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
            break;
        default: out += QString::fromUcs4(&c, 1); break;
        }
    }
    return out.toStdString();
}

// Measures one character only, so a caller that strips a run must call again on the rest. Empty or
// ill-formed text gives 0.
std::size_t leadingWhiteSpace(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t consumed = 0;
    const std::size_t length = wellFormedLength(text, 0, consumed);
    if (length == 0) return 0;
    return isWhiteSpace(codePointAt(text, 0, length)) ? length : 0;
}

}  // namespace nuv::predictions
