/*
 * Builds the signing payload and the encoded form of signed extrinsics from SigningParams, with
 * two Registry name lists deciding which fields go in and in what order. sign runs the whole path:
 * messageToSign builds the payload and hashes a long one, the key pair signs it, and assemble
 * wraps the extrinsic around the signature. The extension data appears in both payload and
 * extrinsic, so a signature made elsewhere only fits when assemble gets the same params that were
 * signed.
 */
#include "nuv/chain/extrinsic.h"

#include "base/errors.h"
#include "platform/crypto/hash.h"
#include "scale/codec.h"

#include <algorithm>
#include <bit>
#include <string>

namespace nuv::chain {

namespace {

void append(Bytes& out, ByteView part) {
    out.insert(out.end(), part.begin(), part.end());
}

void appendU32(Bytes& out, std::uint32_t value) {
    // Low byte first whatever the host's byte order: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendCompact(Bytes& out, const scale::BigInt& value) {
    append(out, scale::encode<scale::CompactU128Codec>(value));
}

const Bytes& checkedHash(const Bytes& hash, const char* what) {
    // The size check has to come first, because all_of is true for an empty range and would report
    // an empty hash as unknown.
    if (hash.size() != 32) throw ArgumentError(std::string(what) + " must be 32 bytes. Nothing was signed.");
    if (std::all_of(hash.begin(), hash.end(), [](std::uint8_t b) { return b == 0; })) {
        throw StateError(std::string(what) + " is unknown (32 zero bytes). Nothing was signed.");
    }
    return hash;
}

void checkPeriod(std::uint64_t period) {
    // Refusing 0 here also protects the callers, which go on to compute a remainder by period.
    if (period < 4 || period > 65536 || !std::has_single_bit(period)) {
        throw ArgumentError("A mortal era's period must be a power of two from 4 to 65536.");
    }
}

// The era bytes name the birth block only to the period's precision: a
// payload over the hash of any other block would be refused on chain.
void checkBirthBlock(const SigningParams& params) {
    const std::uint32_t birth = mortalEraBirth(params.birthBlock, params.eraPeriod);
    if (birth != params.birthBlock) {
        throw ArgumentError("A mortal era of period " + std::to_string(params.eraPeriod) + " cannot be born at block " +
                            std::to_string(params.birthBlock) + "; its birth block is " + std::to_string(birth) +
                            ". Nothing was signed.");
    }
}

[[noreturn]] void unsupportedExtension(const std::string& name) {
    throw ArgumentError("Unsupported signed extension \"" + name + "\".");
}

}  // namespace

std::uint32_t mortalEraBirth(std::uint32_t block, std::uint64_t period) {
    checkPeriod(period);
    // The factor is 1 up to period 4096, so nothing is rounded. For period 65536 it is 16, and
    // block 100 is rounded down by 100 % 16 = 4 to 96.
    const std::uint64_t quantizeFactor = std::max<std::uint64_t>(period >> 12, 1);
    return block - std::uint32_t((block % period) % quantizeFactor);
}

std::uint32_t eraBirthBlock(std::uint32_t bestBlock) {
    // Without the case for 0 the unsigned subtraction would wrap to 4294967295.
    return bestBlock == 0 ? 0 : bestBlock - 1;
}

Bytes encodeMortalEra(std::uint64_t birthBlock, std::uint64_t period) {
    checkPeriod(period);
    const std::uint64_t quantizeFactor = std::max<std::uint64_t>(period >> 12, 1);
    const std::uint64_t phase = birthBlock % period;
    // For the powers of two accepted above this runs from 1 (period 4) to 15 (period 65536), which
    // fits the low four bits.
    const std::uint64_t low = std::clamp<std::uint64_t>(std::countr_zero(period) - 1, 1, 15);
    // The divided phase stays below 4096 and so fits twelve bits. Birth 1000 with period 64 has
    // phase 40; 40 << 4 is 0x280, and with the low value 5 it becomes 0x285, written 85 02.
    const auto encoded = static_cast<std::uint16_t>(low | ((phase / quantizeFactor) << 4));
    return {static_cast<std::uint8_t>(encoded & 0xff), static_cast<std::uint8_t>(encoded >> 8)};
}

Bytes ExtrinsicBuilder::extensionData(const SigningParams& params) const {
    Bytes out;
    for (const std::string& name : registry_.getSignedExtensionTypes()) {
        if (name == "CheckMortality") {
            // encodeMortalEra would round an unsuitable birth block silently, so the mismatch has
            // to be caught before it.
            checkBirthBlock(params);
            append(out, encodeMortalEra(params.birthBlock, params.eraPeriod));
        } else if (name == "CheckNonce") {
            appendCompact(out, params.nonce);
        } else if (name == "ChargeTransactionPayment") {
            appendCompact(out, params.tip);
        } else {
            // Skipping an unknown name would leave its bytes out and shift everything after them,
            // so the build stops instead.
            unsupportedExtension(name);
        }
    }
    return out;
}

Bytes ExtrinsicBuilder::additionalSigned(const SigningParams& params) const {
    Bytes out;
    for (const std::string& name : registry_.getSignedExtensionExtra()) {
        if (name == "CheckSpecVersion") {
            appendU32(out, params.specVersion);
        } else if (name == "CheckTxVersion") {
            appendU32(out, params.transactionVersion);
        } else if (name == "CheckGenesis") {
            append(out, checkedHash(params.genesisHash, "The genesis hash"));
        } else if (name == "CheckMortality") {
            checkBirthBlock(params);
            append(out, checkedHash(params.birthBlockHash, "The era's birth block hash"));
        } else {
            unsupportedExtension(name);
        }
    }
    return out;
}

Bytes ExtrinsicBuilder::signingPayload(const SigningParams& params) const {
    // The call leads the payload but comes last in the extrinsic that assemble builds.
    Bytes payload = params.call;
    append(payload, extensionData(params));
    append(payload, additionalSigned(params));
    return payload;
}

Bytes ExtrinsicBuilder::messageToSign(const SigningParams& params) const {
    Bytes payload = signingPayload(params);
    // Exactly 256 bytes are signed as they are; from 257 on, the 32-byte hash takes their place.
    if (payload.size() > kMaxUnhashedPayloadSize) return crypto::blake2b256(payload);
    return payload;
}

Bytes ExtrinsicBuilder::sign(const SigningParams& params, const crypto::Sr25519KeyPair& signer) const {
    // The message is complete before the key is used, so a bad hash, era or extension name throws
    // with nothing signed.
    const Bytes message = messageToSign(params);
    const crypto::Sr25519Signature signature = signer.sign(message);
    return assemble(params, signer.publicKey(), signature);
}

Bytes ExtrinsicBuilder::assemble(const SigningParams& params, ByteView signerPublicKey, ByteView signature) const {
    // Neither the key nor the signature is written with a length of its own, so a wrong size would
    // shift every field behind it.
    if (signerPublicKey.size() != crypto::kSr25519PublicKeySize) {
        throw ArgumentError("The signer must be a 32-byte public key.");
    }
    if (signature.size() != crypto::kSr25519SignatureSize) {
        throw ArgumentError("An sr25519 signature must be 64 bytes.");
    }
    Bytes body;
    body.push_back(kSignedExtrinsicVersionByte);
    body.push_back(kMultiAddressIdByte);
    append(body, signerPublicKey);
    body.push_back(kSr25519SignatureByte);
    append(body, signature);
    append(body, extensionData(params));
    append(body, params.call);

    scale::Output out(body.size() + 5);
    // The prefix counts the body alone, not itself, so the body has to be finished first.
    scale::encodeLength(body.size(), out);
    out.write(body);
    return std::move(out).take();
}

Bytes ExtrinsicBuilder::buildForFeeEstimate(const SigningParams& params, ByteView signerPublicKey) const {
    // Any 64 bytes decode as a signature; this pattern is not a valid one for
    // any key (its last byte lacks the sr25519 marker bit).
    const Bytes dummy(crypto::kSr25519SignatureSize, 0x01);
    // assemble never calls additionalSigned, which is why the hashes may be missing here. The era
    // is still checked, so birthBlock must suit eraPeriod.
    return assemble(params, signerPublicKey, dummy);
}

}  // namespace nuv::chain
