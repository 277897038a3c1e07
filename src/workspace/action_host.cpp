/*
 * Answers the action path's questions from the workspace state, the screen and the wallet
 * provider, and keeps no copy of what they hold. Since each answer is read at the moment of the
 * call, a caller that waited must ask again to see what a refresh changed. Most methods pass
 * straight through; hold() turns the screen's hold into a liveness function, and reviewedMarket()
 * joins three loaded pages into one view of a market.
 */
#include "workspace/action_host.h"

#include "wallet/node_connection.h"

namespace nuv::workspace {

Phase6bWorkspaceActionHost::Phase6bWorkspaceActionHost(Phase6bWorkspaceScreenState& state,
                                                       Phase6bWorkspaceHost& screen,
                                                       wallet::NuvWalletProvider& provider)
    : state_(state), screen_(screen), provider_(provider) {}

std::function<bool()> Phase6bWorkspaceActionHost::hold() {
    // std::function needs a callable it can copy, so the hold sits behind a shared pointer. Copies
    // of the function share that one hold, which goes with the last of them.
    auto held = std::make_shared<Phase6bHold>(screen_.hold());
    return [held] { return static_cast<bool>(*held); };
}

bool Phase6bWorkspaceActionHost::actionInProgress() const { return state_.actionInProgress(); }
void Phase6bWorkspaceActionHost::setActionInProgress(bool inProgress) { state_.setActionInProgress(inProgress); }
std::optional<wallet::WalletAccount> Phase6bWorkspaceActionHost::activeAccount() const {
    return state_.activeAccount();
}
std::optional<predictions::Phase6bRuntimeDiagnostics> Phase6bWorkspaceActionHost::diagnostics() const {
    return state_.diagnostics();
}
std::optional<predictions::Phase6bChainConfiguration> Phase6bWorkspaceActionHost::configuration() const {
    return state_.configuration();
}
std::shared_ptr<rpc::RpcClient> Phase6bWorkspaceActionHost::client() const { return provider_.provider(); }
std::shared_ptr<const Nuv> Phase6bWorkspaceActionHost::api() const { return provider_.api(); }
void Phase6bWorkspaceActionHost::installRecord(const predictions::TransactionLifecycleRecord& record) {
    state_.installRecord(record);
}
QCoro::Task<> Phase6bWorkspaceActionHost::refresh() { return state_.refresh(); }
void Phase6bWorkspaceActionHost::showMessage(const std::string& text) { state_.showMessage(text); }
wallet::KeptConnection Phase6bWorkspaceActionHost::keepConnection() { return provider_.keepConnection(); }

namespace {

template <class T, class Id>
std::optional<T> firstWith(const std::optional<predictions::Phase6bPage<T>>& page, Id id) {
    // No page and no matching item both come back as nullopt, so a caller that must tell them
    // apart needs a second sign, as positionLoaded gives below.
    if (!page) return std::nullopt;
    for (const T& item : page->items) {
        if (id(item)) return item;
    }
    return std::nullopt;
}

}  // namespace

Phase6bReviewedMarket Phase6bWorkspaceActionHost::reviewedMarket(const BigInt& tokenId,
                                                                 const std::string& signer) const {
    Phase6bReviewedMarket out;
    out.market =
        firstWith(state_.marketsPage(), [&](const predictions::Phase6bMarket& m) { return m.tokenId == tokenId; });
    if (out.market) {
        const BigInt predictionId = out.market->predictionId;
        out.prediction = firstWith(state_.predictionsPage(),
                                   [&](const predictions::Phase6bPrediction& p) { return p.id == predictionId; });
    }
    // A page read for another account (the active one changed since) says
    // nothing of this signer.
    if (state_.positionsOwner() == signer) {
        out.position = firstWith(state_.positionsPage(),
                                 [&](const predictions::Phase6bPosition& p) { return p.tokenId == tokenId; });
        // Loaded with no position means the signer is known to hold none. Not loaded means
        // unknown, and a stake then reads the position from the node.
        out.positionLoaded = state_.positionsPage() && state_.positionsCover(tokenId);
    }
    return out;
}

void Phase6bWorkspaceActionHost::setPositionRead(std::optional<Phase6bPositionRead> read) {
    state_.setPositionRead(std::move(read));
}

}  // namespace nuv::workspace
