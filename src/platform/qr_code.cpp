/*
 * Turns text into a grid of modules with libqrencode and paints such a grid into a grayscale
 * image. The two steps share only the QrCode value, so one encoded code can be drawn at several
 * sizes.
 */
#include "platform/qr_code.h"

#include "base/errors.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace nuv::platform {

QrCode encodeQrCode(std::string_view text) {
    if (text.empty()) throw ArgumentError("There is no text to encode as a QR code.");
    if (text.find('\0') != std::string_view::npos) {
        throw ArgumentError("Text with a NUL character cannot be encoded as a QR code.");
    }
    // The C function reads up to a NUL, which a string_view need not have; a NUL inside the text
    // would cut it short, hence the check above.
    const std::string copy(text);
    // Version 0: the library picks the smallest version that fits.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeString(copy.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!encoded) throw ArgumentError("The text is too long for a QR code.");

    QrCode code;
    code.version = encoded->version;
    code.width = encoded->width;
    const std::size_t count = std::size_t(code.width) * std::size_t(code.width);
    code.modules.resize(count);
    // Bit 0 of each byte is the module's colour; the other bits describe its role.
    for (std::size_t i = 0; i < count; ++i) code.modules[i] = (encoded->data[i] & 1) != 0;
    return code;
}

QImage renderQrCode(const QrCode& code, int side) {
    const int span = code.width + 2 * kQrQuietZone;
    if (code.width <= 0 || side < span) throw ArgumentError("The QR code does not fit the requested size.");
    // Both divisions round down. With width 21 and side 100, span is 29, scale 3 and offset (100 -
    // 63) / 2 = 18, leaving more than the 12 pixels that four quiet modules need.
    const int scale = side / span;
    const int offset = (side - code.width * scale) / 2;

    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(0xff);
    for (int y = 0; y < code.width; ++y) {
        for (int x = 0; x < code.width; ++x) {
            if (!code.dark(x, y)) continue;
            for (int dy = 0; dy < scale; ++dy) {
                uchar* row = image.scanLine(offset + y * scale + dy) + offset + x * scale;
                std::fill(row, row + scale, uchar(0));
            }
        }
    }
    return image;
}

}  // namespace nuv::platform
