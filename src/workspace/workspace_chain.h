#pragma once
// What one workspace refresh reads from the node: the runtime identity, the
// pallet's configuration, one page each of models, predictions, markets and
// the active account's positions, and the finalized event history; and the
// one market the controlled session's baseline reads. Made
// afresh for every refresh on the connection that refresh found, and dropped
// with it: nothing is kept between refreshes.
//
//   std::shared_ptr<Phase6bWorkspaceChainReads> reads = factory(provider.provider(), provider.api());
//   auto diagnostics = co_await reads->probe(address);
//
// The program's reads are the engine's own objects (engineChainReads); tests
// hand the workspace scripted ones.

#include "predictions/diagnostics.h"
#include "predictions/reconciliation.h"
#include "predictions/views.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nuv {
class Nuv;
}
namespace nuv::rpc {
class RpcClient;
}

namespace nuv::workspace {

class Phase6bWorkspaceChainReads {
public:
    virtual ~Phase6bWorkspaceChainReads() = default;

    // The runtime identity at the finalized head, judged by the gate.
    virtual QCoro::Task<predictions::Phase6bRuntimeDiagnostics> probe(std::optional<std::string> activeAddress) = 0;
    // The pallet's settings at the latest state and, for an account, whether it is an authorized validator.
    virtual QCoro::Task<predictions::Phase6bChainConfiguration> loadConfiguration(
        std::optional<std::string> account) = 0;
    virtual QCoro::Task<predictions::Phase6bPage<predictions::Phase6bModel>> loadModels(std::int64_t offset) = 0;
    virtual QCoro::Task<predictions::Phase6bPage<predictions::Phase6bPrediction>> loadPredictions(
        std::int64_t offset) = 0;
    virtual QCoro::Task<predictions::Phase6bPage<predictions::Phase6bMarket>> loadMarkets(std::int64_t offset) = 0;
    virtual QCoro::Task<predictions::Phase6bPage<predictions::Phase6bPosition>> loadPositions(std::string account,
                                                                                             std::int64_t offset) = 0;
    // The AI-predictions events of the last finalized blocks.
    virtual QCoro::Task<predictions::Phase6bReconciliationResult> reconcile() = 0;
    // One market at the latest state (the controlled session's baseline); none when absent.
    virtual QCoro::Task<std::optional<predictions::Phase6bMarket>> loadMarket(predictions::BigInt tokenId) = 0;
};

using Phase6bWorkspaceChainFactory = std::function<std::shared_ptr<Phase6bWorkspaceChainReads>(
    std::shared_ptr<rpc::RpcClient> client, std::shared_ptr<const Nuv> api)>;

// The engine's objects over the connection: the runtime probe (with
// `endpoint` as its label and this build's flags), the chain repository and
// the finalized event reconciler.
Phase6bWorkspaceChainFactory engineChainReads(std::string endpoint);

}  // namespace nuv::workspace
