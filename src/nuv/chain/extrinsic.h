#pragma once
// The signing-payload and extrinsic builder: signed extrinsics of version 4
// with the runtime's signed extensions, in the order the Registry lists them.
//
//   signing payload = call ++ extension data ++ additional signed
//     extension data    (getSignedExtensionTypes): CheckMortality the two era
//                       bytes, CheckNonce compact nonce, ChargeTransactionPayment
//                       compact tip
//     additional signed (getSignedExtensionExtra): CheckSpecVersion u32 LE,
//                       CheckTxVersion u32 LE, CheckGenesis 32 bytes,
//                       CheckMortality the era's birth block hash (32 bytes)
//   what is signed     = the payload, or its Blake2b-256 when it is longer than
//                        256 bytes (sr25519, "substrate" context)
//   extrinsic          = compact(length of the rest) ++ 0x84 ++ 0x00 ++ signer (32)
//                        ++ 0x01 ++ signature (64) ++ extension data ++ call
//
// Signing refuses, with nothing signed, a genesis or birth block hash of 32
// zero bytes (what the BlockHash reader gives for a block the node does not
// know): such a transaction could never be valid, and signing it would hand
// out a signature over a payload nobody checked.

#include "base/bytes.h"
#include "nuv/registry.h"
#include "platform/crypto/sr25519.h"
#include "scale/bigint.h"

#include <cstddef>
#include <cstdint>

namespace nuv::chain {

inline constexpr std::uint32_t kMortalEraPeriod = 64;
inline constexpr std::size_t kMaxUnhashedPayloadSize = 256;

// The era's birth block for a transaction signed while `bestBlock` is the best
// block: the block below it, and block 0 while the best block is 0.
std::uint32_t eraBirthBlock(std::uint32_t bestBlock);

// The two bytes of a mortal era born at `birthBlock`: the low four bits hold
// log2(period) - 1, the upper twelve the phase (birth % period), written
// little-endian. 999 -> 75 02, 1000 -> 85 02, 63 -> f5 03 (period 64). The
// period must be a power of two from 4 to 65536 (ArgumentError otherwise).
Bytes encodeMortalEra(std::uint64_t birthBlock, std::uint64_t period = kMortalEraPeriod);

// The birth block that the era bytes of encodeMortalEra(block, period) name.
// A period above 4096 keeps its phase only to a multiple of period / 4096, so
// the runtime reads the birth as the block at or below `block` with that
// rounded phase; for periods up to 4096 it is `block` itself. The signing
// payload must carry this block's hash, or the runtime refuses the signature.
std::uint32_t mortalEraBirth(std::uint32_t block, std::uint64_t period = kMortalEraPeriod);

// Everything a signed extrinsic is made of besides the signer.
struct SigningParams {
    Bytes call;  // the encoded RuntimeCall
    std::uint32_t specVersion = 0;
    std::uint32_t transactionVersion = 0;
    Bytes genesisHash;           // 32 bytes: System BlockHash(0)
    std::uint32_t birthBlock = 0;  // the era's birth block: mortalEraBirth of itself
    Bytes birthBlockHash;        // 32 bytes: the hash of birthBlock
    std::uint32_t eraPeriod = kMortalEraPeriod;
    std::uint32_t nonce = 0;
    scale::BigInt tip = 0;
};

inline constexpr std::uint8_t kSignedExtrinsicVersionByte = 0x80 | Registry::extrinsicVersion;
inline constexpr std::uint8_t kMultiAddressIdByte = 0x00;
inline constexpr std::uint8_t kSr25519SignatureByte = 0x01;

class ExtrinsicBuilder {
public:
    explicit ExtrinsicBuilder(Registry registry = {}) : registry_(registry) {}

    // The extension data of getSignedExtensionTypes, in list order.
    Bytes extensionData(const SigningParams& params) const;
    // The additional signed data of getSignedExtensionExtra, in list order.
    // A hash that is not 32 bytes throws ArgumentError; a genesis or birth
    // block hash of 32 zero bytes throws StateError (see above).
    Bytes additionalSigned(const SigningParams& params) const;
    // call ++ extension data ++ additional signed.
    Bytes signingPayload(const SigningParams& params) const;
    // The payload, or its Blake2b-256 hash when it is longer than 256 bytes.
    Bytes messageToSign(const SigningParams& params) const;

    // Signs with the key pair and returns the whole extrinsic.
    Bytes sign(const SigningParams& params, const crypto::Sr25519KeyPair& signer) const;
    // The extrinsic around a signature made elsewhere (32-byte signer,
    // 64-byte signature; ArgumentError otherwise).
    Bytes assemble(const SigningParams& params, ByteView signerPublicKey, ByteView signature) const;
    // The same extrinsic with a dummy signature of the right size, for
    // "payment_queryInfo": it prices like the signed one but is never valid,
    // so it can be shown to a node before the user has confirmed anything.
    // Nothing is signed, and the block hashes are not used.
    Bytes buildForFeeEstimate(const SigningParams& params, ByteView signerPublicKey) const;

    const Registry& registry() const { return registry_; }

private:
    Registry registry_;
};

}  // namespace nuv::chain
