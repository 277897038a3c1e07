/*
 * Builds a transfer call from an SS58 recipient and an amount, then either signs and submits it or
 * asks the node what it would cost. Both paths prepare the signing parameters with an empty call
 * and put the real one in afterwards. They differ in failure: the send path lets exceptions
 * through to its caller, while the fee path logs them and gives nothing. A transport failure of an
 * estimate stays in `unanswered_` until the next estimate begins.
 */
#include "wallet/tx_service.h"

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/sr25519.h"
#include "platform/crypto/ss58.h"
#include "platform/debug_log.h"
#include "rpc/rpc_big_integer.h"
#include "rpc/rpc_json.h"
#include "wallet/signing.h"

#include <typeinfo>

namespace nuv::wallet {

namespace {

using types::sp_runtime::MultiAddress;

// Throws when `recipient` does not decode. The call carries only the decoded account id, not the
// network prefix of the address text.
Bytes transferCall(const Nuv& api, const std::string& recipient, const Amount& amount) {
    const crypto::Ss58Address decoded = crypto::ss58Decode(recipient);
    const Bytes dest(decoded.accountId.begin(), decoded.accountId.end());
    return api.extrinsics.balances.transferAllowDeath(MultiAddress::Id{dest}, amount).encode();
}

}  // namespace

TxService::TxService(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api)
    : provider_(std::move(provider)), api_(std::move(api)) {}

QCoro::Task<std::string> TxService::sendTransfer(Amount amount, SigningKey signer, std::string recipient) {
    const std::string signerAddress = signer.address();
    platform::debugLog("TxService.sendTransfer -> signer: " + signerAddress);
    platform::debugLog("TxService.sendTransfer -> dest:   " + recipient);
    platform::debugLog("TxService.sendTransfer -> amount: " + amount.str());

    // This copy lives in the coroutine frame, so the API root stays alive over the suspension
    // below; its registry is still needed afterwards.
    auto api = api_;
    chain::SigningParams params = co_await prepareSigning(api, Bytes{}, signerAddress);
    // A recipient that does not decode throws here, before anything is signed or submitted.
    params.call = transferCall(*api, recipient, amount);
    const Bytes extrinsic = chain::ExtrinsicBuilder(api->registry).sign(params, signer.keyPair());
    std::string hash = co_await submitExtrinsic(provider_, extrinsic);
    co_return hash;
}

QCoro::Task<std::optional<Amount>> TxService::estimateFee(Amount amount, std::string signerAddress,
                                                          std::string recipient) {
    // Cleared first, so a later failure of another kind cannot show the text of an earlier
    // estimate.
    unanswered_.reset();
    auto api = api_;
    Bytes call;
    try {
        platform::debugLog("FEE: estimating for signer: " + signerAddress);
        platform::debugLog("FEE: dest: " + recipient + ", amount: " + amount.str());
        // Built before any request: a bad recipient ends in the catch below, with `unanswered_`
        // still empty.
        call = transferCall(*api, recipient, amount);
    } catch (const std::exception& e) {
        platform::debugLog(std::string("FEE: estimateFee error: ") + logText(e));
        platform::debugLog(std::string("FEE: stack: ") + typeid(e).name());
        co_return std::optional<Amount>();
    }
    // The estimate writes through this pointer into the service, so the service must outlive the
    // awaited call.
    std::optional<Amount> fee =
        co_await estimateCallFee(api, provider_, std::move(call), std::move(signerAddress), std::nullopt, &unanswered_);
    co_return fee;
}

QCoro::Task<std::optional<Amount>> estimateCallFee(std::shared_ptr<const Nuv> api,
                                                   std::shared_ptr<rpc::RpcClient> client, Bytes call,
                                                   std::string signerAddress, std::optional<std::uint32_t> nonce,
                                                   std::optional<std::string>* unanswered) {
    try {
        const crypto::Ss58Address signer = crypto::ss58Decode(signerAddress);
        chain::SigningParams params = co_await prepareSigning(api, Bytes{}, signerAddress, nonce);
        params.call = std::move(call);
        // The builder gets the signer's account id where `sendTransfer` passes a key pair.
        const Bytes extrinsic = chain::ExtrinsicBuilder(api->registry)
                                    .buildForFeeEstimate(params, ByteView(signer.accountId));
        const std::string method = "payment_queryInfo";
        rpc::Json queryParams = rpc::Json::array({crypto::toHex(extrinsic)});
        const rpc::RpcResponse answer =
            co_await client->call(method, std::move(queryParams), chain::kNodeRequestTimeout);
        // An error reply is still an answer from the node, so `unanswered` stays unset here.
        if (answer.error) {
            platform::debugLog("FEE: payment_queryInfo result = null (error " + std::to_string(answer.error->code) +
                               ": " + answer.error->message + ")");
            co_return std::optional<Amount>();
        }
        platform::debugLog("FEE: payment_queryInfo result = " + rpc::dumpRpcJson(answer.result));
        co_return TxService::readPartialFee(answer.result);
    } catch (const std::exception& e) {
        platform::debugLog(std::string("FEE: estimateFee error: ") + logText(e));
        platform::debugLog(std::string("FEE: stack: ") + typeid(e).name());
        // Only transport failures are passed on. A bad signer address, for example, is logged and
        // gives nothing, without a text for the caller.
        if (unanswered && dynamic_cast<const rpc::RpcTransportError*>(&e)) *unanswered = printedText(e);
    }
    co_return std::optional<Amount>();
}

std::optional<std::string> recipientAddressProblem(const std::string& recipient) {
    try {
        // The decoded value is dropped; only whether decoding throws matters.
        crypto::ss58Decode(recipient);
    } catch (const std::exception& e) {
        return printedText(e);
    }
    return std::nullopt;
}

std::optional<Amount> TxService::readPartialFee(const rpc::Json& result) {
    if (!result.is_object()) return std::nullopt;
    const auto it = result.find("partialFee");
    if (it == result.end()) return std::nullopt;
    const auto value = rpc::tryReadUnsignedBigInt(*it);
    // Tests whether a number was read, not its size: a fee of "0" is returned as zero, not as
    // nothing.
    if (!value) return std::nullopt;
    return Amount(*value);
}

}  // namespace nuv::wallet
