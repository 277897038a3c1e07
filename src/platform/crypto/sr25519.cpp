/*
 * Builds sr25519 key pairs, signs messages and checks signatures. Each factory brings its input
 * layout down to a 32-byte scalar and a 32-byte nonce, from which the private constructor derives
 * the public key. Signing and checking feed the same labels in the same order into a transcript
 * (context, message, protocol name, public key, R) and draw the challenge k from it. A change to
 * that sequence on one side alone makes signatures stop verifying.
 */
#include "platform/crypto/sr25519.h"

#include <sodium.h>

#include <algorithm>

#include "base/errors.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/merlin.h"

namespace nuv::crypto {

namespace {

constexpr std::size_t kScalarSize = 32;

// The group order l = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::uint8_t kGroupOrder[kScalarSize] = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// s < l, without branching on the bytes of s.
bool isCanonicalScalar(const std::uint8_t* s) {
    // Walks from the most significant byte down. equal stays 1 while all higher bytes matched, and
    // borrow is set if the first differing byte of s is the smaller one. For s = l no byte
    // differs, borrow stays 0 and the answer is false.
    unsigned borrow = 0;
    unsigned equal = 1;
    for (int i = static_cast<int>(kScalarSize) - 1; i >= 0; --i) {
        // A smaller byte wraps the unsigned subtraction: 0x0f - 0x10 sets all the bits above the
        // low eight, so the shifted value masked with equal is 1.
        borrow |= ((static_cast<unsigned>(s[i]) - kGroupOrder[i]) >> 8) & equal;
        equal &= ((static_cast<unsigned>(s[i] ^ kGroupOrder[i])) - 1) >> 8;
    }
    return borrow != 0;
}

bool isZero(const std::uint8_t* bytes, std::size_t size) { return sodium_is_zero(bytes, size) == 1; }

// Shifts the little-endian number right by three bits, top byte first, handing each byte's low
// three bits to the byte below. For 256, byte 1 holds 1, which becomes 0x20 in byte 0, giving 32.
// The remainder of byte 0 is dropped.
void divideByCofactor(std::uint8_t* scalar) {
    std::uint8_t low = 0;
    for (int i = static_cast<int>(kScalarSize) - 1; i >= 0; --i) {
        const std::uint8_t rest = scalar[i] & 0x07;
        scalar[i] = static_cast<std::uint8_t>((scalar[i] >> 3) + low);
        low = static_cast<std::uint8_t>(rest << 5);
    }
}

// The opposite shift, lowest byte first, with the top three bits carried upwards. Nothing is lost
// from byte 31 as long as the scalar is below l, because eight times a number under 2^253 fits in
// 256 bits.
void multiplyByCofactor(std::uint8_t* scalar) {
    std::uint8_t high = 0;
    for (std::size_t i = 0; i < kScalarSize; ++i) {
        const std::uint8_t top = scalar[i] & 0xe0;
        scalar[i] = static_cast<std::uint8_t>((scalar[i] << 3) + high);
        high = static_cast<std::uint8_t>(top >> 5);
    }
}

MerlinTranscript signingTranscript(std::string_view context, ByteView message) {
    auto start = [](std::string_view ctx) {
        MerlinTranscript t("SigningContext");
        t.appendMessage("", asBytes(ctx));
        return t;
    };
    // The substrate context is used for every signature: absorb it once.
    static const MerlinTranscript substrate = start(kSubstrateSigningContext);
    // The shared transcript is copied before the message goes in, so it holds only the context for
    // the next call.
    MerlinTranscript t = context == kSubstrateSigningContext ? substrate : start(context);
    t.appendMessage("sign-bytes", message);
    return t;
}

// 64 challenge bytes reduced modulo l.
void challengeScalar(MerlinTranscript& t, std::string_view label, std::uint8_t* out) {
    // Reducing 64 bytes instead of 32 leaves the result with a negligible bias towards any value
    // below l.
    std::uint8_t wide[64];
    t.challengeBytes(label, wide);
    crypto_core_ristretto255_scalar_reduce(out, wide);
    wipe(wide, sizeof wide);
}

}  // namespace

// Relies on the factories for two 32-byte parts and a scalar below l. Zero is refused because its
// public key would be the identity, which sr25519Check rejects.
Sr25519KeyPair::Sr25519KeyPair(SecretBytes scalar, SecretBytes nonce)
    : scalar_(std::move(scalar)), nonce_(std::move(nonce)) {
    ensureSodiumReady();
    if (isZero(scalar_.data(), kScalarSize) ||
        crypto_scalarmult_ristretto255_base(publicKey_.data(), scalar_.data()) != 0) {
        throw ArgumentError("The secret key is not a valid sr25519 key.");
    }
}

Sr25519KeyPair Sr25519KeyPair::fromMiniSecret(ByteView miniSecret) {
    if (miniSecret.size() != kSr25519MiniSecretSize) {
        throw ArgumentError("An sr25519 mini secret must be 32 bytes.");
    }
    Bytes digest = sha512(miniSecret);
    SecretBytes expanded = SecretBytes::takeFrom(digest);
    SecretBytes key(expanded.view().first(kScalarSize));
    // Clearing the low three bits makes the division by 8 exact. Clearing bit 255 and setting bit
    // 254 puts the key between 2^254 and 2^255, so the divided scalar is below 2^252 and needs no
    // check against l.
    key[0] &= 0xf8;
    key[31] &= 0x3f;
    key[31] |= 0x40;
    divideByCofactor(key.data());
    return Sr25519KeyPair(std::move(key), SecretBytes(expanded.view().subspan(kScalarSize)));
}

Sr25519KeyPair Sr25519KeyPair::fromSecretKey(ByteView secretKey) {
    if (secretKey.size() != kSr25519SecretKeySize) {
        throw ArgumentError("An sr25519 secret key must be 64 bytes.");
    }
    SecretBytes key(secretKey.first(kScalarSize));
    divideByCofactor(key.data());
    // The range check has to follow the division: a clamped key is at least 2^254 and so above l
    // before it.
    if (!isCanonicalScalar(key.data())) {
        throw ArgumentError("The secret key is not a valid sr25519 key.");
    }
    return Sr25519KeyPair(std::move(key), SecretBytes(secretKey.subspan(kScalarSize)));
}

Sr25519KeyPair Sr25519KeyPair::fromSchnorrkelSecret(ByteView secret) {
    if (secret.size() != kSr25519SecretKeySize) {
        throw ArgumentError("An sr25519 secret key must be 64 bytes.");
    }
    SecretBytes key(secret.first(kScalarSize));
    // The scalar is used as it stands, so the same 64 bytes given to fromSecretKey would make
    // another key pair.
    if (!isCanonicalScalar(key.data())) {
        throw ArgumentError("The secret key is not a valid sr25519 key.");
    }
    return Sr25519KeyPair(std::move(key), SecretBytes(secret.subspan(kScalarSize)));
}

SecretBytes Sr25519KeyPair::secretKey() const {
    SecretBytes out(kSr25519SecretKeySize);
    std::copy_n(scalar_.data(), kScalarSize, out.data());
    multiplyByCofactor(out.data());
    std::copy_n(nonce_.data(), kScalarSize, out.data() + kScalarSize);
    return out;
}

SecretBytes Sr25519KeyPair::schnorrkelSecret() const {
    SecretBytes out(kSr25519SecretKeySize);
    std::copy_n(scalar_.data(), kScalarSize, out.data());
    std::copy_n(nonce_.data(), kScalarSize, out.data() + kScalarSize);
    return out;
}

Sr25519Signature Sr25519KeyPair::sign(ByteView message, const RandomSource& random) const {
    return signWithContext(kSubstrateSigningContext, message, random);
}

// Schnorr signing: picks a one-time scalar r, sets R = r*B, draws k from the transcript including
// R, and returns R || s with s = k * scalar + r mod l.
Sr25519Signature Sr25519KeyPair::signWithContext(std::string_view context, ByteView message,
                                                 const RandomSource& random) const {
    MerlinTranscript t = signingTranscript(context, message);
    t.appendMessage("proto-name", asBytes("Schnorr-sig"));
    t.appendMessage("sign:pk", publicKey_);

    // Witness nonce r: from the transcript so far, the secret nonce and fresh randomness.
    std::uint8_t wide[64];
    std::uint8_t r[kScalarSize];
    std::uint8_t kx[kScalarSize];
    // Either r or kx together with the published signature gives away the secret scalar, so the
    // error path and the normal one both wipe them.
    auto cleanup = [&] {
        wipe(wide, sizeof wide);
        wipe(r, sizeof r);
        wipe(kx, sizeof kx);
    };
    // The generator works on a fork, so t stays something a verifier can rebuild without the
    // secrets. Keying in the secret nonce keeps r unpredictable even when the random source
    // repeats itself, and the absorbed message makes r differ between messages.
    t.buildRng().rekeyWithWitnessBytes("signing", nonce_).finalize(random).fillBytes(wide);
    crypto_core_ristretto255_scalar_reduce(r, wide);

    Sr25519Signature signature{};
    if (crypto_scalarmult_ristretto255_base(signature.data(), r) != 0) {
        cleanup();
        throw StateError("The signature could not be made.");
    }
    // R goes in before the challenge is drawn, since k must depend on it.
    t.appendMessage("sign:R", ByteView(signature.data(), kScalarSize));

    std::uint8_t k[kScalarSize];
    challengeScalar(t, "sign:c", k);
    crypto_core_ristretto255_scalar_mul(kx, k, scalar_.data());
    crypto_core_ristretto255_scalar_add(signature.data() + kScalarSize, kx, r);
    // s is below l and so under 2^253, which leaves the top bit free for the marker that
    // sr25519Check demands.
    signature[63] |= 0x80;
    cleanup();
    return signature;
}

Sr25519Verdict sr25519Check(ByteView message, ByteView signature, ByteView publicKey,
                            std::string_view context) {
    ensureSodiumReady();
    if (signature.size() != kSr25519SignatureSize) {
        return Sr25519Verdict::BadSignatureLength;
    }
    if ((signature[63] & 0x80) == 0) {
        return Sr25519Verdict::MissingMarker;
    }
    std::uint8_t s[kScalarSize];
    std::copy_n(signature.data() + kScalarSize, kScalarSize, s);
    // The marker must go before the range check, or s would be at least 2^255 and fail.
    s[31] &= 0x7f;
    if (!isCanonicalScalar(s)) {
        return Sr25519Verdict::NonCanonicalS;
    }
    const std::uint8_t* encodedR = signature.data();
    if (crypto_core_ristretto255_is_valid_point(encodedR) != 1) {
        return Sr25519Verdict::InvalidR;
    }
    // The identity key would accept R = s*B for any message: never a valid signer.
    if (publicKey.size() != kSr25519PublicKeySize ||
        crypto_core_ristretto255_is_valid_point(publicKey.data()) != 1 ||
        isZero(publicKey.data(), kSr25519PublicKeySize)) {
        return Sr25519Verdict::InvalidPublicKey;
    }

    MerlinTranscript t = signingTranscript(context, message);
    t.appendMessage("proto-name", asBytes("Schnorr-sig"));
    t.appendMessage("sign:pk", publicKey);
    t.appendMessage("sign:R", ByteView(encodedR, kScalarSize));
    std::uint8_t k[kScalarSize];
    challengeScalar(t, "sign:c", k);

    // R' = s*B - k*A must be R. A zero product is the identity (all-zero encoding).
    std::uint8_t negK[kScalarSize];
    crypto_core_ristretto255_scalar_negate(negK, k);
    std::uint8_t sB[kScalarSize] = {};
    std::uint8_t negKA[kScalarSize] = {};
    // libsodium reports an identity result as an error, so a nonzero return becomes the zero
    // encoding and the sum goes on.
    if (!isZero(s, kScalarSize) && crypto_scalarmult_ristretto255_base(sB, s) != 0) {
        std::fill(std::begin(sB), std::end(sB), 0);
    }
    // The public key has passed its point check, so a failure here means an identity product.
    if (crypto_scalarmult_ristretto255(negKA, negK, publicKey.data()) != 0) {
        std::fill(std::begin(negKA), std::end(negKA), 0);
    }
    std::uint8_t expectedR[kScalarSize];
    if (crypto_core_ristretto255_add(expectedR, sB, negKA) != 0) {
        return Sr25519Verdict::EquationFalse;
    }
    // A Ristretto255 element has exactly one valid encoding, so equal bytes mean equal points.
    return sodium_memcmp(expectedR, encodedR, kScalarSize) == 0 ? Sr25519Verdict::Valid
                                                                 : Sr25519Verdict::EquationFalse;
}

}  // namespace nuv::crypto
