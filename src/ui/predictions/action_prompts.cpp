/*
 * Asks the user what an action needs and turns each answer into a typed value, as coroutines that
 * suspend until the answer comes. The dialog questions take one path: a dialog state is built, its
 * ownership goes to the screen, and the QVariant that comes back is checked for validity before it
 * is converted. Authentication goes through the context's flow instead, and the receipt through
 * the screen's navigator. Between calls only the two references are kept.
 */
#include "action_prompts.h"

#include "action_dialogs.h"
#include "receipt_screen.h"

#include "base/decimal.h"
#include "base/errors.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screen_state.h"

#include <memory>

namespace nuv::ui {

Phase6bWorkspaceActionPrompts::Phase6bWorkspaceActionPrompts(AppContext& context, ScreenState& screen)
    : context_(context), screen_(screen) {}

QCoro::Task<bool> Phase6bWorkspaceActionPrompts::authenticate(std::string reason,
                                                           std::shared_ptr<platform::PromptDismissal> dismissal) {
    // Thrown inside the coroutine, so the caller meets it when it awaits the task, not when it
    // makes the call.
    if (!context_.auth) throw StateError("No authentication flow is set up.");
    auto asked = context_.auth->authenticateWalletForSensitiveAction(screen_, QString::fromStdString(reason),
                                                                     std::move(dismissal));
    const AuthResult result = co_await std::move(asked);
    co_return result.ok;
}

QCoro::Task<std::optional<workspace::BigInt>> Phase6bWorkspaceActionPrompts::askAmount(
    workspace::Phase6bStakeAmountDialog dialog) {
    std::unique_ptr<DialogState> state = std::make_unique<StakeAmountDialog>(std::move(dialog));
    auto opened = screen_.openDialog(std::move(state));
    const QVariant amount = co_await std::move(opened);
    // An invalid variant means no amount was given. It is caught here because toString() would
    // turn it into an empty text and pass that to the parser.
    if (!amount.isValid()) co_return std::nullopt;
    // The dialog's own decimal text of the amount it checked.
    co_return parseCanonicalDecimal(amount.toString().toStdString());
}

QCoro::Task<bool> Phase6bWorkspaceActionPrompts::review(workspace::Phase6bLiveCallConfirmationDialog dialog) {
    std::unique_ptr<DialogState> state = std::make_unique<LiveCallConfirmationDialog>(std::move(dialog));
    auto opened = screen_.openDialog(std::move(state));
    const QVariant confirmed = co_await std::move(opened);
    co_return confirmed.isValid() && confirmed.toBool();
}

QCoro::Task<std::optional<workspace::Phase6bSettlementChoice>> Phase6bWorkspaceActionPrompts::askSettlement(
    bool finalize) {
    std::unique_ptr<DialogState> state = std::make_unique<SettlementDialog>(finalize);
    auto opened = screen_.openDialog(std::move(state));
    const QVariant chosen = co_await std::move(opened);
    if (!chosen.isValid()) co_return std::nullopt;
    const QVariantMap map = chosen.toMap();
    const auto& outcomes = workspace::Phase6bSettlementDialogState::kOutcomes;
    // The answer is a position in kOutcomes, so 0 is its first entry. A negative number becomes a
    // huge size_t here, and at() then throws instead of reading outside the table.
    const auto index = static_cast<std::size_t>(map.value(QStringLiteral("outcome")).toInt());
    co_return workspace::Phase6bSettlementChoice{map.value(QStringLiteral("evidence")).toString().toStdString(),
                                                 outcomes.at(index)};
}

QCoro::Task<> Phase6bWorkspaceActionPrompts::openReceipt(predictions::TransactionLifecycleRecord record,
                                                        std::optional<std::string> note) {
    Navigator* navigator = screen_.navigator();
    if (!navigator) co_return;
    std::unique_ptr<ScreenState> receipt =
        std::make_unique<FinalizedTransactionReceiptScreen>(std::move(record), context_.clipboard, std::move(note));
    auto pushed = navigator->push(std::move(receipt));
    co_await std::move(pushed);
}

}  // namespace nuv::ui
