#pragma once
// What the guarded action path asks of the user, over the screen that runs
// it: the wallet's authentication prompt, the amount and review dialogs, and
// the receipt screen pushed onto the navigation stack.
//
//   Phase6bWorkspaceActionPrompts prompts(context, workspaceScreen);
//   workspace::Phase6bActionPath path(services, host, prompts);
//
// The path calls these only while its screen is shown; none of them touches
// the screen again after its own wait.

#include "workspace/action_path.h"

namespace nuv::ui {

class AppContext;
class ScreenState;

class Phase6bWorkspaceActionPrompts : public workspace::Phase6bActionPrompts {
public:
    // Both must outlive the object.
    Phase6bWorkspaceActionPrompts(AppContext& context, ScreenState& screen);

    // AuthFlow::authenticateWalletForSensitiveAction over the screen, the
    // path's dismissal handed on (the PIN prompt closes unanswered); its
    // key-store failures pass on (the path makes them a refusal).
    QCoro::Task<bool> authenticate(std::string reason,
                                   std::shared_ptr<platform::PromptDismissal> dismissal) override;
    QCoro::Task<std::optional<workspace::BigInt>> askAmount(workspace::Phase6bStakeAmountDialog dialog) override;
    QCoro::Task<bool> review(workspace::Phase6bLiveCallConfirmationDialog dialog) override;
    QCoro::Task<std::optional<workspace::Phase6bSettlementChoice>> askSettlement(bool finalize) override;
    // FinalizedTransactionReceiptScreen, until the user leaves it.
    QCoro::Task<> openReceipt(predictions::TransactionLifecycleRecord record,
                              std::optional<std::string> note) override;

private:
    AppContext& context_;
    ScreenState& screen_;
};

}  // namespace nuv::ui
