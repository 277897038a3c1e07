/*
 * Builds, signs and submits a wallet transaction. The signing parameters are first collected from
 * the node, then the call is signed locally, and the finished bytes go out in a single request
 * that is not repeated here. From that request on, the code separates failures that leave the
 * transaction's fate open from those that do not, since sending again after the first kind could
 * carry out the transaction twice.
 */
#include "wallet/signing.h"

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "rpc/rpc_checks.h"
#include "rpc/rpc_errors.h"

namespace nuv::wallet {

const char* const kMaybeSubmittedMessage =
    "The node did not answer in time. The transaction may have been submitted; check the activity history "
    "before sending again.";
const char* const kMaybeSubmittedClosedMessage =
    "The connection to the node closed before it answered. The transaction may have been submitted; check the "
    "activity history before sending again.";
const char* const kMaybeSubmittedUnreadableMessage =
    "The node's answer to the submission could not be read. The transaction may have been submitted; check the "
    "activity history before sending again.";

QCoro::Task<chain::SigningParams> prepareSigning(std::shared_ptr<const Nuv> api, Bytes call,
                                                 std::string signerAddress,
                                                 std::optional<std::uint32_t> explicitNonce) {
    chain::SigningParams params;
    params.call = std::move(call);
    // Both versions go into the signed data: if the runtime is upgraded between this answer and
    // the submission, the node rejects the signature.
    const chain::RuntimeVersion version = co_await api->rpc.state.getRuntimeVersion();
    params.specVersion = version.specVersion;
    params.transactionVersion = version.transactionVersion;
    const std::uint32_t best = co_await api->queries.system.number();
    // The hash below must be that of the birth block computed here, not of the best block: the
    // node looks up the block the era names and checks the signature against its hash.
    params.birthBlock = chain::mortalEraBirth(chain::eraBirthBlock(best), params.eraPeriod);
    params.birthBlockHash = co_await api->queries.system.blockHash(params.birthBlock);
    // Block 0 is the genesis block; its hash ties the signature to this one chain.
    params.genesisHash = co_await api->queries.system.blockHash(0);
    // Tests for presence, not for zero: an explicit nonce of 0, an account's first, is used as
    // given.
    if (explicitNonce) {
        params.nonce = *explicitNonce;
    } else {
        params.nonce = co_await api->rpc.system.accountNextIndex(signerAddress);
    }
    params.tip = 0;
    co_return chain::SigningParams(std::move(params));
}

QCoro::Task<std::string> submitExtrinsic(std::shared_ptr<rpc::RpcClient> client, Bytes extrinsic) {
    // (String literals inside a co_await expression trip g++ 12: name it.)
    const std::string method = "author_submitExtrinsic";
    rpc::Json params = rpc::Json::array({crypto::toHex(extrinsic)});
    rpc::Json result;
    try {
        result = co_await client->request(method, std::move(params), chain::kNodeRequestTimeout);
    } catch (const rpc::RpcTimeoutError&) {
        throw MaybeSubmittedError(kMaybeSubmittedMessage);
    } catch (const rpc::RpcConnectionError& e) {
        // Only a socket that closed after the request went out leaves its fate
        // open; one that never opened sent nothing.
        if (e.kind() == rpc::RpcConnectionError::Kind::closed) throw MaybeSubmittedError(kMaybeSubmittedClosedMessage);
        throw;
    } catch (const rpc::RpcProtocolError&) {
        throw MaybeSubmittedError(kMaybeSubmittedUnreadableMessage);
    }
    // The node took the bytes; an answer that is no hash says nothing about
    // whether it keeps them.
    Bytes hash;
    try {
        const std::string text = rpc::requireString(result, "author_submitExtrinsic");
        hash = crypto::fromHex(text, crypto::HexPrefix::Required);
    } catch (const std::exception&) {
        throw MaybeSubmittedError(kMaybeSubmittedUnreadableMessage);
    }
    // Hex of another length decodes without complaint, so the size is checked apart. The return
    // below encodes the bytes anew, which gives one spelling whatever case the node used.
    if (hash.size() != 32) throw MaybeSubmittedError(kMaybeSubmittedUnreadableMessage);
    co_return crypto::toHex(hash);
}

QCoro::Task<std::string> signAndSubmit(std::shared_ptr<const Nuv> api, std::shared_ptr<rpc::RpcClient> client,
                                       const crypto::Sr25519KeyPair& signer, std::string signerAddress, Bytes call,
                                       std::optional<std::uint32_t> explicitNonce) {
    // signer is held by reference and first used after this wait, so the caller must keep the key
    // pair alive until the task ends.
    const chain::SigningParams params =
        co_await prepareSigning(api, std::move(call), std::move(signerAddress), explicitNonce);
    const Bytes extrinsic = chain::ExtrinsicBuilder(api->registry).sign(params, signer);
    std::string hash = co_await submitExtrinsic(client, extrinsic);
    co_return hash;
}

}  // namespace nuv::wallet
