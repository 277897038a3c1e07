/*
 * Turns the wallet PIN into key material and uses it. PIN and salt give a 32-byte key, which
 * either recreates the stored verifier, to tell whether the PIN was right, or opens a recovery
 * phrase in the older encrypted form. Nothing is kept between calls, so the caller must hold on to
 * the salt: with another one the same PIN gives another key.
 */
#include "wallet/pin_crypto.h"

#include "base/errors.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/hmac_pbkdf2.h"
#include "platform/crypto/random.h"

#include <QString>

namespace nuv::wallet {

namespace {

bool isValidUtf8(std::string_view text) {
    // fromRawData does not copy: bytes looks straight at the caller's text, which must stay in
    // place until the comparison.
    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    // A round trip through UTF-16 changes text that is not valid UTF-8.
    QString decoded = QString::fromUtf8(bytes);
    QByteArray again = decoded.toUtf8();
    const bool same = again == bytes;
    crypto::wipe(again.data(), std::size_t(again.size()));
    decoded.fill(QChar(0));
    return same;
}

}  // namespace

crypto::SecretBytes PinCrypto::deriveKeyFromPin(std::string_view pin, ByteView salt) {
    // Iteration count and key length are part of the stored format: after a change to either,
    // existing verifiers and phrases no longer match their PIN.
    return crypto::pbkdf2HmacSha256(asBytes(pin), salt, kIterations, 32);
}

std::string PinCrypto::createPinVerifier(const crypto::SecretBytes& key) {
    const crypto::SecretBytes tag = crypto::hmacSha256(key.view(), asBytes("PIN_VERIFIER_V1"));
    return crypto::base64Encode(tag.view());
}

bool PinCrypto::verifyPinWithStoredVerifier(const crypto::SecretBytes& key, std::string_view storedVerifier) {
    std::string computed = createPinVerifier(key);
    const bool equal = crypto::constantTimeEqual(std::string_view(computed), storedVerifier);
    crypto::wipe(computed);
    return equal;
}

Bytes PinCrypto::randomBytes() { return crypto::randomBytes(kSaltSize); }

crypto::SecretString PinCrypto::decryptLegacyMnemonic(std::string_view blobBase64, std::string_view nonceBase64,
                                                      const crypto::SecretBytes& key) {
    Bytes blob = crypto::base64Decode(blobBase64);
    const Bytes nonce = crypto::base64Decode(nonceBase64);
    // A blob of exactly 16 bytes passes: it is a tag over empty text.
    if (blob.size() < crypto::kAesGcmTagSize) {
        throw RangeError("The encrypted recovery phrase is shorter than its authentication tag.");
    }
    crypto::SecretBytes plain = crypto::aesGcmDecrypt(key.view(), nonce, blob);
    crypto::wipe(blob);
    const std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
    if (!isValidUtf8(text)) throw FormatError("The decrypted recovery phrase is not UTF-8 text.");
    return crypto::SecretString(text);
}

}  // namespace nuv::wallet
