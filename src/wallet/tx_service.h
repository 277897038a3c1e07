#pragma once

#include "base/bytes.h"
#include "rpc/rpc_client.h"
#include "wallet/account_signer.h"
#include "wallet/amounts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuv {
class Nuv;
}

namespace nuv::wallet {

// Moves NUVT from an account (its signing key, from AccountSigner) to a
// recipient: a signed Balances.transfer_allow_death, or the node's price for
// it. One service per action, over the connection's current client and API
// root.
class TxService {
public:
    TxService(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api);

    // Signs and submits; the extrinsic hash as "0x" and lower-case hex.
    // Every failure throws (nothing was sent unless the submission itself
    // went unanswered, which says so).
    QCoro::Task<std::string> sendTransfer(Amount amount, SigningKey signer, std::string recipient);

    // The node's partial fee for the same extrinsic from `signerAddress`, or
    // nothing. It asks with a dummy signature of the right size, never with a
    // valid transaction that a node could broadcast before the user
    // confirmed, so it needs no key. Never throws.
    QCoro::Task<std::optional<Amount>> estimateFee(Amount amount, std::string signerAddress, std::string recipient);
    // After an estimate that gave nothing because the node left a request
    // unanswered or the connection failed: that failure as the user reads
    // it (the node returned no fee otherwise).
    const std::optional<std::string>& unansweredBecause() const { return unanswered_; }

    // Reads "partialFee" of a "payment_queryInfo" result: a decimal or
    // "0x"-hex string, or a JSON integer; anything else gives nothing.
    static std::optional<Amount> readPartialFee(const rpc::Json& result);

private:
    std::shared_ptr<rpc::RpcClient> provider_;
    std::shared_ptr<const Nuv> api_;
    std::optional<std::string> unanswered_;
};

// The node's partial fee ("payment_queryInfo") of `call` signed by
// `signerAddress` (with the node's next nonce unless `nonce` is given), asked
// with a dummy signature of the right size (no key, and
// nothing a node could broadcast), or nothing. Logged under "FEE: "; never
// throws. Nothing because a request went unanswered (a time-out, the
// connection failing): its printed text in `unanswered` when given.
QCoro::Task<std::optional<Amount>> estimateCallFee(std::shared_ptr<const Nuv> api,
                                                   std::shared_ptr<rpc::RpcClient> client, Bytes call,
                                                   std::string signerAddress,
                                                   std::optional<std::uint32_t> nonce = std::nullopt,
                                                   std::optional<std::string>* unanswered = nullptr);

// Why `recipient` cannot receive a transfer: the SS58 decoder's text for a
// text that is no address; nothing for a valid address.
std::optional<std::string> recipientAddressProblem(const std::string& recipient);

}  // namespace nuv::wallet
