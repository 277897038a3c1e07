#pragma once

#include "base/bytes.h"
#include "platform/crypto/secure_buffer.h"

#include <string>
#include <string_view>

namespace nuv::wallet {

// The key material behind the PIN: the PIN is never stored, only a random
// salt and a verifier derived from it.
class PinCrypto {
public:
    static constexpr std::uint32_t kIterations = 120'000;
    static constexpr std::size_t kSaltSize = 16;

    // PBKDF2-HMAC-SHA256 of the PIN's UTF-8 bytes over the salt: 32 bytes.
    static crypto::SecretBytes deriveKeyFromPin(std::string_view pin, ByteView salt);

    // base64 of HMAC-SHA256 keyed with the PIN key over "PIN_VERIFIER_V1".
    static std::string createPinVerifier(const crypto::SecretBytes& key);

    // Compares in constant time.
    static bool verifyPinWithStoredVerifier(const crypto::SecretBytes& key, std::string_view storedVerifier);

    // 16 bytes from the secure random source.
    static Bytes randomBytes();

    // The older encrypted recovery phrase: base64 of ciphertext || 16-byte tag,
    // base64 of the nonce, AES-256-GCM with the PIN key and no associated data.
    // Throws FormatError (bad base64, not UTF-8), RangeError (blob shorter than
    // the tag) or AuthenticationError (wrong key or damaged data).
    static crypto::SecretString decryptLegacyMnemonic(std::string_view blobBase64, std::string_view nonceBase64,
                                                      const crypto::SecretBytes& key);
};

}  // namespace nuv::wallet
