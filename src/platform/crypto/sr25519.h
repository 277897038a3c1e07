#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "platform/crypto/random.h"
#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {

// sr25519: Schnorr signatures over Ristretto255 with Merlin transcripts, in
// the form Substrate uses (schnorrkel, Ed25519 key expansion).

inline constexpr std::size_t kSr25519MiniSecretSize = 32;
inline constexpr std::size_t kSr25519SecretKeySize = 64;  // key || nonce
inline constexpr std::size_t kSr25519PublicKeySize = 32;
inline constexpr std::size_t kSr25519SignatureSize = 64;

// The signing context of every Substrate extrinsic signature.
inline constexpr std::string_view kSubstrateSigningContext = "substrate";

using Sr25519PublicKey = std::array<std::uint8_t, kSr25519PublicKeySize>;
using Sr25519Signature = std::array<std::uint8_t, kSr25519SignatureSize>;

class Sr25519KeyPair {
public:
    // Expands a 32-byte mini secret the way Substrate does (Ed25519 mode):
    // h = SHA-512(mini), key = clamp(h[0..32]) / 8, nonce = h[32..64].
    static Sr25519KeyPair fromMiniSecret(ByteView miniSecret);
    // From 64 secret bytes key || nonce, where key is 8 times the scalar (the
    // layout polkadot.js and schnorrkel's Ed25519 form use).
    static Sr25519KeyPair fromSecretKey(ByteView secretKey);
    // From 64 secret bytes scalar || nonce (schnorrkel's canonical layout).
    static Sr25519KeyPair fromSchnorrkelSecret(ByteView secret);

    Sr25519KeyPair(Sr25519KeyPair&&) noexcept = default;
    Sr25519KeyPair& operator=(Sr25519KeyPair&&) noexcept = default;

    const Sr25519PublicKey& publicKey() const { return publicKey_; }
    // key (8 * scalar) || nonce.
    SecretBytes secretKey() const;
    // scalar || nonce.
    SecretBytes schnorrkelSecret() const;

    // Signs `message` as given (no hashing) in the "substrate" context.
    // Signatures are randomised: `random` supplies the 32 bytes that are
    // keyed into the nonce transcript after the secret nonce.
    Sr25519Signature sign(ByteView message, const RandomSource& random = systemRandom()) const;
    Sr25519Signature signWithContext(std::string_view context, ByteView message,
                                     const RandomSource& random = systemRandom()) const;

private:
    Sr25519KeyPair(SecretBytes scalar, SecretBytes nonce);

    SecretBytes scalar_;  // 32 bytes, little-endian, below the group order
    SecretBytes nonce_;   // 32 bytes
    Sr25519PublicKey publicKey_{};
};

// Why a signature was or was not accepted.
enum class Sr25519Verdict {
    Valid,
    BadSignatureLength,
    MissingMarker,      // bit 7 of byte 63 is clear
    NonCanonicalS,      // s >= group order
    InvalidR,           // R is not a Ristretto255 encoding
    InvalidPublicKey,   // wrong length, not an encoding, or the identity
    EquationFalse,
};

Sr25519Verdict sr25519Check(ByteView message, ByteView signature, ByteView publicKey,
                            std::string_view context = kSubstrateSigningContext);

// True only for a valid signature; every malformed input is false.
inline bool sr25519Verify(ByteView message, ByteView signature, ByteView publicKey,
                          std::string_view context = kSubstrateSigningContext) {
    return sr25519Check(message, signature, publicKey, context) == Sr25519Verdict::Valid;
}

}  // namespace nuv::crypto
