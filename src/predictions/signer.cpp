/*
 * Turns a runtime call into a signed extrinsic or a fee-estimate extrinsic, and asks the node for
 * the fee of the latter. Both builds go through prepare, which re-reads the chain's identity at
 * one finalized block and compares it with the context the caller holds. Only after a full match
 * does it fetch the signing key and the nonce. A failed check ends in an exception with a fixed
 * sentence, while a fee the node does not give in readable form is an empty result. The helpers in
 * detail decode the node's answers and are also used by prepare.
 */
#include "predictions/signer.h"

#include "base/errors.h"
#include "nuv/chain/extrinsic.h"
#include "nuv/nuv.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "predictions/compatibility.h"
#include "predictions/probe.h"
#include "rpc/rpc_big_integer.h"
#include "wallet/text.h"

#include <utility>

namespace nuv::predictions {

namespace {

using rpc::Json;
using rpc::RpcResponse;

// The upper bound rpcInt enforces. It also keeps the later casts of the spec and transaction
// versions to 32 bits from losing anything.
constexpr std::int64_t kMaxRpcInt = 2147483647;
constexpr const char* kCodeKey = "0x3a636f6465";

StateError refusal(std::string_view sentence) {
    return StateError(std::string(sentence));
}

// A missing key gives a shared null value, so callers need no separate test for it. A found member
// is a reference into the object, which must outlive its use.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// An RPC value as text: a string as it stands, a number (or a big integer
// literal) as its digits, none as "".
std::string textOf(const Json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return value.get<std::string>();
    // Tested before the general dump, so that a big-integer literal yields its digits and not the
    // JSON form of its wrapper.
    if (rpc::isBigIntegerLiteral(value)) return rpc::bigIntegerLiteralText(value);
    return rpc::dumpRpcJsonLenient(value);
}

// Reports unreadable text as nothing instead of throwing; rpcInteger turns that into an error, and
// estimateFee into an absent fee.
std::optional<BigInt> integerFromText(std::string_view text) {
    // Longer text is no integer a node sends, and reading it costs time.
    if (text.size() > kMaxDecimalDigits) return std::nullopt;
    // The big-integer reader takes a JSON value, so the text is wrapped as a JSON string again.
    const Json asJson = std::string(text);
    std::optional<rpc::BigUint> value = rpc::tryReadUnsignedBigInt(asJson);
    if (!value) return std::nullopt;
    return BigInt(*value);
}

bool sameHash(std::string_view a, std::string_view b) {
    return normalizedHash(a) == normalizedHash(b);
}

// What a signing and a fee estimate share: the identity re-read and compared,
// the phrase's key checked against the address, the nonce, the parameters.
struct Prepared {
    // The key is optional so that this can be created before a key exists, and so that callers can
    // drop the key as soon as they are done with it.
    chain::SigningParams params;
    std::optional<wallet::SigningKey> key;
    std::uint32_t referenceBlock = 0;
};

// Parameters are taken by value, so the coroutine owns them across its waits, whatever the caller
// does with its own copies.
QCoro::Task<Prepared> prepare(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api,
                              types::nuv_runtime::RuntimeCall call, NuvSigningContext context,
                              std::string signerAddress, NuvSigningAccount signingAccount) {
    const rpc::Timeout timeout = chain::kNodeRequestTimeout;
    rpc::RpcClient& client = *provider;

    const std::string headMethod = "chain_getFinalizedHead";
    const Json noParams = Json::array();
    // The head comes first because its hash pins the next four reads. Without it, a runtime
    // upgrade between two requests could mix the version of one block with the metadata of
    // another.
    const RpcResponse head = co_await client.call(headMethod, noParams, timeout);
    if (head.error || !head.result.is_string()) throw refusal(NuvExtrinsicSigner::kFinalizedHeadUnreadable);
    const std::string headHash = head.result.get<std::string>();

    const std::string versionMethod = "state_getRuntimeVersion";
    const Json atHead = Json::array({headHash});
    const RpcResponse version = co_await client.call(versionMethod, atHead, timeout);
    const std::string metadataMethod = "state_getMetadata";
    const RpcResponse metadata = co_await client.call(metadataMethod, atHead, timeout);
    const std::string storageMethod = "state_getStorage";
    const Json codeParams = Json::array({kCodeKey, headHash});
    const RpcResponse code = co_await client.call(storageMethod, codeParams, timeout);
    const Json versionParams = Json::array({aiStorageVersionKey(), headHash});
    const RpcResponse storedVersion = co_await client.call(storageMethod, versionParams, timeout);

    // The answers are judged after all four have arrived, in a fixed order: version, metadata,
    // code, storage version. That order decides which refusal is reported when several fail.
    if (version.error || !version.result.is_object()) throw refusal(NuvExtrinsicSigner::kRuntimeVersionUnreadable);
    const std::int64_t specVersion = detail::rpcInt(member(version.result, "specVersion"));
    const std::int64_t transactionVersion = detail::rpcInt(member(version.result, "transactionVersion"));
    if (metadata.error || !metadata.result.is_string()) throw refusal(NuvExtrinsicSigner::kMetadataUnreadable);
    // The digest covers the decoded bytes and not the hex text, so the case of the node's hex
    // digits has no influence on it.
    const std::string metadataDigest = detail::sha256Hex(detail::rpcHex(metadata.result.get_ref<const std::string&>()));
    if (code.error || !code.result.is_string()) throw refusal(NuvExtrinsicSigner::kRuntimeCodeUnreadable);
    const std::string codeDigest = detail::sha256Hex(detail::rpcHex(code.result.get_ref<const std::string&>()));
    const std::optional<std::int64_t> storageVersion = detail::storageVersion(storedVersion);
    if (!storageVersion) throw refusal(NuvExtrinsicSigner::kStorageVersionUnreadable);

    const Bytes headBytes = detail::rpcHex(headHash);
    const chain::BlockHashArg at = headBytes;
    // The number is read at the same head hash, because the two go into the mortality parameters
    // as a pair and must describe one block.
    const std::uint32_t referenceBlock = co_await api->queries.system.number(at, timeout);
    const chain::BlockHashArg latest = std::nullopt;
    const Bytes genesis = co_await api->queries.system.blockHash(0, latest, timeout);
    const std::string observedGenesis = crypto::toHex(genesis);

    // One difference is enough to refuse. The comparison stands before the key is requested, so a
    // changed chain ends the work without touching the signing material.
    const bool same = sameHash(observedGenesis, context.genesisHash) && specVersion == context.specVersion &&
                      transactionVersion == context.transactionVersion &&
                      sameHash(metadataDigest, context.metadataSha256) &&
                      sameHash(codeDigest, context.runtimeWasmSha256) && *storageVersion == context.storageVersion;
    if (!same) throw refusal(NuvExtrinsicSigner::kIdentityChanged);

    wallet::SigningKey key = co_await detail::signingKeyFor(std::move(signingAccount), signerAddress);
    const std::string address = key.address();
    // The last wait before the result is filled in, which keeps the nonce as fresh as possible
    // when the extrinsic is built.
    const std::uint32_t nonce = co_await api->rpc.system.accountNextIndex(address, timeout);

    Prepared out;
    out.params.call = call.encode();
    out.params.specVersion = static_cast<std::uint32_t>(specVersion);
    out.params.transactionVersion = static_cast<std::uint32_t>(transactionVersion);
    out.params.genesisHash = genesis;
    out.params.birthBlock = referenceBlock;
    out.params.birthBlockHash = headBytes;
    out.params.eraPeriod = static_cast<std::uint32_t>(kSignedMortalityPeriod);
    out.params.nonce = nonce;
    out.params.tip = 0;
    // Moved last, after the address has been taken from the key for the nonce request.
    out.key.emplace(std::move(key));
    out.referenceBlock = referenceBlock;
    co_return std::move(out);
}

}  // namespace

NuvExtrinsicSigner::NuvExtrinsicSigner(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api)
    : provider_(std::move(provider)), api_(std::move(api)) {
    if (!provider_) throw ArgumentError("provider", "Must not be null");
    if (!api_) throw ArgumentError("api", "Must not be null");
}

QCoro::Task<SignedNuvExtrinsic> NuvExtrinsicSigner::sign(RuntimeCall call, NuvSigningContext context,
                                                         std::string signerAddress,
                                                         NuvSigningAccount signingAccount) const {
    // A copy held by the coroutine keeps the registry alive, even if the signer is destroyed
    // during the wait.
    auto api = api_;
    Prepared prepared = co_await prepare(provider_, api, std::move(call), std::move(context), std::move(signerAddress),
                                         std::move(signingAccount));
    SignedNuvExtrinsic out;
    // A buffer of its own: nothing else refers to these bytes.
    const Bytes bytes = chain::ExtrinsicBuilder(api->registry).sign(prepared.params, prepared.key->keyPair());
    out.bytes = Bytes(bytes.begin(), bytes.end());
    // The key is dropped once the signature exists; the remaining fields do not need it.
    prepared.key.reset();
    out.nonce = prepared.params.nonce;
    out.mortalityReferenceBlock = prepared.referenceBlock;
    out.mortalityPeriod = kSignedMortalityPeriod;
    co_return out;
}

QCoro::Task<FeeEstimateExtrinsic> NuvExtrinsicSigner::prepareFeeEstimate(RuntimeCall call, NuvSigningContext context,
                                                                         std::string signerAddress,
                                                                         NuvSigningAccount signingAccount) const {
    auto api = api_;
    Prepared prepared = co_await prepare(provider_, api, std::move(call), std::move(context), std::move(signerAddress),
                                         std::move(signingAccount));
    // The public key is copied out first so that the private key can be released before the build,
    // which needs only the public half.
    const crypto::Sr25519PublicKey publicKey = prepared.key->keyPair().publicKey();
    prepared.key.reset();
    FeeEstimateExtrinsic out;
    out.bytes = chain::ExtrinsicBuilder(api->registry).buildForFeeEstimate(prepared.params, ByteView(publicKey));
    out.nonce = prepared.params.nonce;
    out.mortalityReferenceBlock = prepared.referenceBlock;
    co_return out;
}

QCoro::Task<std::optional<BigInt>> NuvExtrinsicSigner::estimateFee(FeeEstimateExtrinsic extrinsic) const {
    auto provider = provider_;
    const std::string method = "payment_queryInfo";
    const Json params = Json::array({crypto::toHex(extrinsic.bytes)});
    const rpc::Timeout timeout = chain::kNodeRequestTimeout;
    const RpcResponse answer = co_await provider->call(method, params, timeout);
    // An error answer, a result that is no object and a missing fee all give nothing. An exception
    // thrown by the request itself is not caught here and reaches the caller.
    if (answer.error || !answer.result.is_object()) co_return std::nullopt;
    const auto fee = answer.result.find("partialFee");
    if (fee == answer.result.end()) co_return std::nullopt;
    co_return integerFromText(textOf(*fee));
}

namespace detail {

BigInt rpcInteger(const rpc::Json& value) {
    std::optional<BigInt> read = integerFromText(textOf(value));
    if (!read) throw StateError("Invalid RPC integer.");
    return *read;
}

std::int64_t rpcInt(const rpc::Json& value) {
    const BigInt read = rpcInteger(value);
    // Checked on the big integer, before narrowing: 2147483647 passes, 2147483648 throws.
    if (read > kMaxRpcInt) throw StateError("RPC integer exceeds the supported range.");
    return read.convert_to<std::int64_t>();
}

Bytes rpcHex(std::string_view text) {
    // Takes off one lower-case prefix, since the decoder is told to accept none. Text shorter than
    // two characters goes to the decoder as it is.
    if (text.substr(0, 2) == "0x") text.remove_prefix(2);
    return crypto::fromHex(text, crypto::HexPrefix::Forbidden);
}

std::string sha256Hex(ByteView bytes) {
    return crypto::toHex(crypto::sha256(bytes), false);
}

std::optional<std::int64_t> storageVersion(const rpc::RpcResponse& answer) {
    if (answer.error || !answer.result.is_string()) return std::nullopt;
    const Bytes bytes = rpcHex(answer.result.get_ref<const std::string&>());
    // Four bytes at most, so the value is no larger than 4294967295 and fits the signed 64-bit
    // result.
    if (bytes.empty() || bytes.size() > 4) return std::nullopt;
    std::int64_t value = 0;
    // Reads the bytes as little-endian, starting from the last: "0x0201" is the bytes 2 and 1, so
    // value becomes 1, then 1 * 256 + 2 = 258.
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

std::string extrinsicHash(ByteView extrinsic) {
    return crypto::toHex(crypto::blake2b256(extrinsic));
}

QCoro::Task<wallet::SigningKey> signingKeyFor(NuvSigningAccount signingAccount, std::string signerAddress) {
    wallet::AccountSigner::Outcome got =
        co_await signingAccount.keys.signingKeyFor(signingAccount.account, std::move(signingAccount.legacy));
    if (!got.key) {
        // A missing key without a stated reason counts as noPhrase. Each case throws, so the code
        // below can rely on a key being present.
        switch (got.refusal.value_or(wallet::SignerRefusal::noPhrase)) {
        case wallet::SignerRefusal::noPhrase: throw refusal(NuvExtrinsicSigner::kSigningMaterialUnavailable);
        case wallet::SignerRefusal::invalidPhrase: throw refusal(NuvExtrinsicSigner::kSigningMaterialInvalid);
        case wallet::SignerRefusal::addressMismatch: throw refusal(NuvExtrinsicSigner::kSigningMaterialMismatch);
        }
    }
    // A second check, against the address the caller asked to sign for and not just the account.
    // White space around that address is ignored.
    if (got.key->address() != wallet::trimWhitespace(signerAddress)) {
        throw refusal(NuvExtrinsicSigner::kSigningMaterialMismatch);
    }
    co_return wallet::SigningKey(std::move(*got.key));
}

}  // namespace detail

}  // namespace nuv::predictions
