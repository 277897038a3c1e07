/*
 * Reads the chain's name and an account's free balance from the node. Each read takes its own
 * shared pointer to the client or API root, throws StateError when there is none, and then waits
 * for the node. An error response to the name request is not a failure: the name falls back to
 * "NUV".
 */
#include "wallet/chain_reads.h"

#include "base/errors.h"
#include "base/utf_text.h"
#include "nuv/nuv.h"
#include "platform/crypto/ss58.h"
#include "wallet/prediction_refs.h"

namespace nuv::wallet {

namespace {

const char* const kNotConnected = "Not connected to Nuv node";

}  // namespace

QCoro::Task<std::string> readChainDisplayName(const NuvWalletProvider& connection) {
    // The local copy keeps the client alive while the call is suspended, whatever the connection
    // does meanwhile.
    const std::shared_ptr<rpc::RpcClient> client = connection.provider();
    if (!client) throw StateError(kNotConnected);
    // Locals, not temporaries inside the co_await (g++ 12).
    const std::string method = "system_chain";
    rpc::Json params = rpc::Json::array();
    const rpc::RpcResponse response = co_await client->call(method, std::move(params), chain::kNodeRequestTimeout);
    std::string name = "NUV";
    if (!response.hasError() && !response.result.is_null()) {
        // The node's words, as every screen and the log may take them.
        name = outsideText(response.result.is_string() ? response.result.get<std::string>() : response.result.dump());
    }
    co_return nuvWalletChainDisplayName(name);
}

QCoro::Task<Amount> readFreeBalance(const NuvWalletProvider& connection, std::string address) {
    const std::shared_ptr<const Nuv> api = connection.api();
    if (!api) throw StateError(kNotConnected);
    // Decoding comes before the query, so a bad address throws without a request.
    const crypto::Ss58Address decoded = crypto::ss58Decode(address);
    Bytes accountId(decoded.accountId.begin(), decoded.accountId.end());
    const auto info = co_await api->queries.system.account(std::move(accountId));
    co_return Amount(info.data.free);
}

}  // namespace nuv::wallet
