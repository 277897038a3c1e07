/*
 * Adapts the engine's probe, repository and reconciler to the reads a workspace refresh asks for.
 * engineChainReads returns a factory that holds just the endpoint label; calling it with a
 * connection makes one EngineChainReads, which shares ownership of the client and the api while
 * its reads run. Paged, configuration and market reads go through the one repository, whereas
 * probe and reconcile build their helper anew for each call.
 */
#include "workspace/workspace_chain.h"

#include "nuv/nuv.h"
#include "predictions/repository.h"
#include "rpc/rpc_client.h"

#include "predictions/probe.h"

#include <utility>

namespace nuv::workspace {

namespace {

using namespace predictions;

// The engine's objects of one refresh. The repository and the reconciler
// copy what they need into each request, so this object only has to live as
// long as the refresh holds it.
class EngineChainReads final : public Phase6bWorkspaceChainReads {
public:
    // Both pointers must be non-null, since they are dereferenced here and in reconcile; the
    // workspace's refresh checks them before it calls the factory. The repository is built from
    // the member api_, because the parameter has been moved from by then.
    EngineChainReads(std::shared_ptr<rpc::RpcClient> client, std::shared_ptr<const Nuv> api, std::string endpoint)
        : client_(std::move(client)), api_(std::move(api)), endpoint_(std::move(endpoint)), repository_(*api_) {}

    QCoro::Task<Phase6bRuntimeDiagnostics> probe(std::optional<std::string> activeAddress) override {
        // The probe is a local of this coroutine, so it lives until the awaited refresh has ended.
        const Phase6bRuntimeProbe probe(client_, api_, endpoint_, Phase6bBuildFlags{});
        auto refreshing = probe.refresh(std::move(activeAddress));
        co_return co_await std::move(refreshing);
    }
    QCoro::Task<Phase6bChainConfiguration> loadConfiguration(std::optional<std::string> account) override {
        auto loading = repository_.loadConfiguration(std::move(account), std::nullopt);
        co_return co_await std::move(loading);
    }
    QCoro::Task<Phase6bPage<Phase6bModel>> loadModels(std::int64_t offset) override {
        auto loading = repository_.loadModels(offset);
        co_return co_await std::move(loading);
    }
    QCoro::Task<Phase6bPage<Phase6bPrediction>> loadPredictions(std::int64_t offset) override {
        auto loading = repository_.loadPredictions(offset);
        co_return co_await std::move(loading);
    }
    QCoro::Task<Phase6bPage<Phase6bMarket>> loadMarkets(std::int64_t offset) override {
        auto loading = repository_.loadMarkets(offset);
        co_return co_await std::move(loading);
    }
    QCoro::Task<Phase6bPage<Phase6bPosition>> loadPositions(std::string account, std::int64_t offset) override {
        auto loading = repository_.loadPositions(std::move(account), offset);
        co_return co_await std::move(loading);
    }
    QCoro::Task<Phase6bReconciliationResult> reconcile() override {
        const Phase6bChainReconciler reconciler(std::make_shared<RpcPhase6bFinalizedSource>(*client_, *api_));
        auto reconciling = reconciler.reconcile();
        co_return co_await std::move(reconciling);
    }
    QCoro::Task<std::optional<Phase6bMarket>> loadMarket(BigInt tokenId) override {
        auto loading = repository_.loadMarket(std::move(tokenId));
        co_return co_await std::move(loading);
    }

private:
    std::shared_ptr<rpc::RpcClient> client_;
    std::shared_ptr<const Nuv> api_;
    std::string endpoint_;
    // Must stay declared after api_: members are initialized in declaration order, and this one
    // dereferences api_.
    Phase6bChainRepository repository_;
};

}  // namespace

Phase6bWorkspaceChainFactory engineChainReads(std::string endpoint) {
    // The endpoint is copied into each object rather than moved, so the factory can be called
    // again for the next refresh.
    return [endpoint = std::move(endpoint)](std::shared_ptr<rpc::RpcClient> client, std::shared_ptr<const Nuv> api) {
        return std::make_shared<EngineChainReads>(std::move(client), std::move(api), endpoint);
    };
}

}  // namespace nuv::workspace
