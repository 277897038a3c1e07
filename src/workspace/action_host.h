#pragma once
// The guarded action path's host over the workspace state: the action flag,
// the last refresh's diagnostics and configuration, the connection as the
// provider holds it now, the record listener, the refresh and the messages,
// all behind the screen's hold.
//
//   Phase6bWorkspaceActionHost host(state, screenHost, provider);
//   Phase6bActionPath path(services, host, prompts);

#include "workspace/action_path.h"
#include "workspace/workspace_state.h"

namespace nuv::wallet {
class NuvWalletProvider;
}

namespace nuv::workspace {

class Phase6bWorkspaceActionHost : public Phase6bActionHost {
public:
    // All three must outlive the object.
    Phase6bWorkspaceActionHost(Phase6bWorkspaceScreenState& state, Phase6bWorkspaceHost& screen,
                               wallet::NuvWalletProvider& provider);

    // The screen's hold, kept for as long as the path keeps the function.
    std::function<bool()> hold() override;
    bool actionInProgress() const override;
    void setActionInProgress(bool inProgress) override;
    std::optional<wallet::WalletAccount> activeAccount() const override;
    std::optional<predictions::Phase6bRuntimeDiagnostics> diagnostics() const override;
    std::optional<predictions::Phase6bChainConfiguration> configuration() const override;
    std::shared_ptr<rpc::RpcClient> client() const override;
    std::shared_ptr<const Nuv> api() const override;
    void installRecord(const predictions::TransactionLifecycleRecord& record) override;
    QCoro::Task<> refresh() override;
    void showMessage(const std::string& text) override;
    wallet::KeptConnection keepConnection() override;
    Phase6bReviewedMarket reviewedMarket(const BigInt& tokenId, const std::string& signer) const override;
    void setPositionRead(std::optional<Phase6bPositionRead> read) override;

private:
    Phase6bWorkspaceScreenState& state_;
    Phase6bWorkspaceHost& screen_;
    wallet::NuvWalletProvider& provider_;
};

}  // namespace nuv::workspace
