#pragma once

#include <QImage>

#include <string_view>
#include <vector>

namespace nuv::platform {

// The modules of one QR code: `width` by `width`, row by row, true = dark.
struct QrCode {
    int version = 0;
    int width = 0;
    std::vector<bool> modules;
    bool dark(int x, int y) const { return modules[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Modules of quiet zone kept around a drawn code.
inline constexpr int kQrQuietZone = 4;

// Encodes the text's bytes (UTF-8 as given) with error correction L in the
// smallest version that holds them. ArgumentError when the text is empty,
// holds a NUL character or fits no version; the text never appears in it.
QrCode encodeQrCode(std::string_view text);

// Draws the code into a white square of `side` by `side` pixels, every module
// the same whole number of pixels (so it stays sharp), centred with at least
// the quiet zone around it. ArgumentError when the square cannot give every
// module one pixel.
QImage renderQrCode(const QrCode& code, int side);

}  // namespace nuv::platform
