#pragma once
// Signs one AI-predictions call, and only after re-reading the node's runtime
// identity at its latest finalized block and finding it identical to the one
// the caller's compatibility check accepted.
//
//   NuvExtrinsicSigner signer(provider, api);
//   NuvSigningAccount who{wallet::AccountSigner(accounts, store), account};
//   // the review's fee: the same extrinsic with a dummy signature, never a
//   // valid transaction the user has not confirmed
//   FeeEstimateExtrinsic priced = co_await signer.prepareFeeEstimate(intent.call(), context, address, who);
//   std::optional<BigInt> fee = co_await signer.estimateFee(priced);
//   // the live submission's signing step
//   SignedNuvExtrinsic signed = co_await signer.sign(intent.call(), context, address, who);
//
// One signing reads, one request after another: "chain_getFinalizedHead" (H),
// "state_getRuntimeVersion" [H], "state_getMetadata" [H], "state_getStorage"
// [":code", H], "state_getStorage" [AI-predictions storage version, H]; then
// System Number at H (the era's reference block N) and System BlockHash(0);
// after the identity and the phrase were checked, "system_accountNextIndex".
// Every request is bounded by the node-request time-out (20 s). The extrinsic
// is mortal for 64 blocks from N (CheckMortality over H), tip 0.
//
// Refusals are StateErrors whose sentences end "Nothing was signed." (the
// k... constants below); a runtime version whose numbers cannot be read fails
// with "Invalid RPC integer." or "RPC integer exceeds the supported range.";
// transport, hex and store failures pass unchanged. The key is asked of the
// wallet's account signer only once the identity was found unchanged, and is
// wiped as soon as the signature is made; the signer never sees the phrase,
// and no text ever carries it or the key.

#include "base/bytes.h"
#include "nuv/types/nuv_runtime/runtime_call.h"
#include "platform/crypto/secure_buffer.h"
#include "rpc/rpc_client.h"
#include "scale/bigint.h"
#include "wallet/account_signer.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv {
class Nuv;
}

namespace nuv::predictions {

using scale::BigInt;

// The runtime identity the compatibility check accepted (hashes in any case,
// with or without "0x").
struct NuvSigningContext {
    std::string genesisHash;
    std::int64_t specVersion = 0;
    std::int64_t transactionVersion = 0;
    std::string metadataSha256;     // 64 hex digits
    std::string runtimeWasmSha256;  // 64 hex digits
    std::int64_t storageVersion = 0;
};

inline constexpr std::int64_t kSignedMortalityPeriod = 64;

// The account that must sign, and the wallet's one door to its key.
struct NuvSigningAccount {
    wallet::AccountSigner keys;
    wallet::WalletAccount account;
    // The older PIN-encrypted phrase, for an account that has none of its own.
    std::optional<wallet::LegacyPhraseMigration> legacy;
};

struct SignedNuvExtrinsic {
    Bytes bytes;  // the whole encoded extrinsic, length prefix included
    BigInt nonce;
    BigInt mortalityReferenceBlock;  // N, the finalized block the era starts from
    std::int64_t mortalityPeriod = kSignedMortalityPeriod;
};

// What the fee is asked for: the extrinsic sign() would make, byte for byte
// but for a dummy signature of the same size. It prices like the signed one
// and no node accepts it.
struct FeeEstimateExtrinsic {
    Bytes bytes;
    BigInt nonce;
    BigInt mortalityReferenceBlock;
};

class NuvExtrinsicSigner {
public:
    using RuntimeCall = types::nuv_runtime::RuntimeCall;

    static constexpr std::string_view kFinalizedHeadUnreadable =
        "The finalized head could not be rechecked immediately before signing. Nothing was signed.";
    static constexpr std::string_view kRuntimeVersionUnreadable =
        "Runtime version could not be rechecked immediately before signing. Nothing was signed.";
    static constexpr std::string_view kMetadataUnreadable =
        "Metadata could not be rechecked immediately before signing. Nothing was signed.";
    static constexpr std::string_view kRuntimeCodeUnreadable =
        "Runtime code could not be rechecked immediately before signing. Nothing was signed.";
    static constexpr std::string_view kStorageVersionUnreadable =
        "AI Predictions storage version could not be rechecked immediately before signing. Nothing was signed.";
    static constexpr std::string_view kIdentityChanged =
        "Runtime identity changed after the compatibility check. Nothing was signed.";
    static constexpr std::string_view kSigningMaterialMismatch =
        "Stored signing material does not match the selected account. Nothing was signed.";
    static constexpr std::string_view kSigningMaterialUnavailable =
        "Signing material is unavailable for this account. Nothing was signed.";
    static constexpr std::string_view kSigningMaterialInvalid =
        "Stored signing material is not a valid recovery phrase. Nothing was signed.";

    // Both must be the same connection's (ArgumentError for null).
    NuvExtrinsicSigner(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api);

    // signerAddress: SS58 of the account that must sign (surrounding blanks
    // ignored); the key of signingAccount must have it.
    QCoro::Task<SignedNuvExtrinsic> sign(RuntimeCall call, NuvSigningContext context, std::string signerAddress,
                                         NuvSigningAccount signingAccount) const;

    // The same checks and requests as sign(), with a dummy signature in place
    // of the signature: nothing is signed.
    QCoro::Task<FeeEstimateExtrinsic> prepareFeeEstimate(RuntimeCall call, NuvSigningContext context,
                                                         std::string signerAddress,
                                                         NuvSigningAccount signingAccount) const;

    // "payment_queryInfo" [hex] (no block): the partial fee, decimal or "0x"
    // hex text or a JSON integer; nothing for an error answer, another shape
    // or an unreadable fee. Only transport failures throw.
    QCoro::Task<std::optional<BigInt>> estimateFee(FeeEstimateExtrinsic extrinsic) const;

private:
    std::shared_ptr<rpc::RpcClient> provider_;
    std::shared_ptr<const Nuv> api_;
};

namespace detail {

// An RPC value's text (none counts as empty; a number as its digits): "0x"
// and hex digits, or decimal digits. Anything else, a sign included, throws
// StateError "Invalid RPC integer.".
BigInt rpcInteger(const rpc::Json& value);
// rpcInteger within 0 to 2^31 - 1, else StateError "RPC integer exceeds the
// supported range.".
std::int64_t rpcInt(const rpc::Json& value);
// One leading "0x" removed, the rest hex (FormatError otherwise).
Bytes rpcHex(std::string_view text);
// SHA-256 as 64 lower-case hex digits.
std::string sha256Hex(ByteView bytes);
// The AI-predictions storage version of a "state_getStorage" answer: none for
// an error answer, a result that is no text, or 0 or more than 4 bytes;
// otherwise the little-endian value.
std::optional<std::int64_t> storageVersion(const rpc::RpcResponse& answer);
// "0x" and the lower-case hex of the Blake2b-256 digest.
std::string extrinsicHash(ByteView extrinsic);

// The signing key, from the wallet's account signer: its refusals become the
// signer's sentences (no phrase: kSigningMaterialUnavailable; not BIP-39:
// kSigningMaterialInvalid; another account's phrase, or a key whose address
// is not the trimmed signer address: kSigningMaterialMismatch).
QCoro::Task<wallet::SigningKey> signingKeyFor(NuvSigningAccount signingAccount, std::string signerAddress);

}  // namespace detail

}  // namespace nuv::predictions
