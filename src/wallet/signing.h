#pragma once

#include "base/bytes.h"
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

// "author_submitExtrinsic": the extrinsic hash as "0x" and lower-case hex. A
// request that got no answer in time, or whose connection closed after it was
// sent, may still have reached the node: it fails with a StateError that says
// so, never as a plain failure.
QCoro::Task<std::string> submitExtrinsic(std::shared_ptr<rpc::RpcClient> client, Bytes extrinsic);

// The text a submission without an answer fails with.
extern const char* const kMaybeSubmittedMessage;

// prepareSigning, sign, submitExtrinsic.
QCoro::Task<std::string> signAndSubmit(std::shared_ptr<const Nuv> api, std::shared_ptr<rpc::RpcClient> client,
                                       const crypto::Sr25519KeyPair& signer, std::string signerAddress, Bytes call,
                                       std::optional<std::uint32_t> explicitNonce = std::nullopt);

}  // namespace nuv::wallet
