/*
 * Wraps libsodium's base64 routines, sizing their buffers and turning decoding failures into
 * exceptions.
 */
#include "platform/crypto/base64.h"

#include <sodium.h>

#include "base/errors.h"
#include "platform/crypto/random.h"

namespace nuv::crypto {

namespace {
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
}

std::string base64Encode(ByteView bytes) {
    ensureSodiumReady();
    // sodium_base64_ENCODED_LEN counts the terminating NUL.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
    out.resize(out.size() - 1);
    return out;
}

Bytes base64Decode(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (text.size() % 4 != 0) {
        throw FormatError("Invalid base64 text: its length is not a multiple of four.");
    }
    ensureSodiumReady();
    // An upper bound, as padding yields fewer bytes: "QQ==" reserves 3 and decodes to 1, so the
    // buffer is cut to the reported length below.
    Bytes out(text.size() / 4 * 3);
    std::size_t length = 0;
    // With no end pointer passed, libsodium reports failure when it stops before the end of the
    // text.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, kVariant) != 0) {
        throw FormatError("Invalid base64 text.");
    }
    out.resize(length);
    return out;
}

}  // namespace nuv::crypto
