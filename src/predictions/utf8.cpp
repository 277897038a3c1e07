/*
 * Decodes bytes to code points in one pass: the lead byte fixes the sequence's length and smallest
 * allowed value, and the first defect discards the whole result.
 */
#include "predictions/utf8.h"

namespace nuv::predictions {

std::optional<std::u32string> decodeUtf8Strict(ByteView bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t extra = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, value = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // The bytes left, lead included, must exceed extra; this keeps bytes[i + k] in range.
        if (bytes.size() - i <= extra) return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const std::uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        // E2 82 AC gives 0x20AC and passes the minimum of 0x800, while C0 80 gives 0, below 0x80,
        // and is refused as overlong.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
        out.push_back(value);
        i += extra + 1;
    }
    return out;
}

}  // namespace nuv::predictions
