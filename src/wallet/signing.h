#pragma once

#include "base/bytes.h"
#include "base/errors.h"
#include "nuv/chain/extrinsic.h"
#include "platform/crypto/sr25519.h"
#include "rpc/rpc_client.h"

#include <memory>
#include <optional>
#include <string>

namespace nuv {
class Nuv;
}

namespace nuv::wallet {

// How every wallet extrinsic is signed: version 4, signer as MultiAddress Id,
// sr25519, mortal for 64 blocks born at the best block less one, tip 0, the
// genesis and birth hashes from System BlockHash, the nonce from
// "system_accountNextIndex" unless the caller gives one. Every request has the
// node-request time-out.
QCoro::Task<chain::SigningParams> prepareSigning(std::shared_ptr<const Nuv> api, Bytes call,
                                                 std::string signerAddress,
                                                 std::optional<std::uint32_t> explicitNonce = std::nullopt);

// A submission whose bytes may have reached the node although no usable
// answer came back: the transaction may be on its way to the chain, so the
// user must check the activity history before sending again.
class MaybeSubmittedError : public StateError {
public:
    using StateError::StateError;
};

// "author_submitExtrinsic": the extrinsic hash as "0x" and lower-case hex.
// Every failure after the request went out (no answer in time, the
// connection closed, an answer that is not a 32-byte hash or neither result
// nor error) is a MaybeSubmittedError, never a plain failure; only an error
// answer (the node refused the transaction) and failures before sending are
// thrown as they are.
QCoro::Task<std::string> submitExtrinsic(std::shared_ptr<rpc::RpcClient> client, Bytes extrinsic);

// The texts of MaybeSubmittedError: no answer in time, the connection closed
// first, an answer that cannot be read.
extern const char* const kMaybeSubmittedMessage;
extern const char* const kMaybeSubmittedClosedMessage;
extern const char* const kMaybeSubmittedUnreadableMessage;

// prepareSigning, sign, submitExtrinsic.
QCoro::Task<std::string> signAndSubmit(std::shared_ptr<const Nuv> api, std::shared_ptr<rpc::RpcClient> client,
                                       const crypto::Sr25519KeyPair& signer, std::string signerAddress, Bytes call,
                                       std::optional<std::uint32_t> explicitNonce = std::nullopt);

}  // namespace nuv::wallet
