#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace nuv::platform {

// The texts of the QR codes found in the image, in the decoder's order, as
// the codes hold them (nothing trimmed). Other kinds of barcode are ignored;
// an image without a readable code gives an empty list.
std::vector<std::string> decodeQrCodes(const QImage& image);

}  // namespace nuv::platform
