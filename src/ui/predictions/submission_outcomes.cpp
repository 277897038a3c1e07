#include "ui/predictions/submission_outcomes.h"

#include "ui/app_context.h"
#include "ui/dialogs.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "ui/predictions/workspace_screen.h"
#include "ui/screens/pin_unlock_screen.h"
#include "wallet/key_store.h"

#include <QTimer>

namespace nuv::ui {

SubmissionOutcomeTeller::SubmissionOutcomeTeller(AppContext& context, Navigator& navigator, QObject* parent)
    : QObject(parent), context_(context), navigator_(navigator) {
    connect(&context_.liveSubmission, &workspace::Phase6bLiveSubmission::outcomeWaiting, this,
            &SubmissionOutcomeTeller::later);
    connect(&navigator_, &Navigator::topChanged, this, &SubmissionOutcomeTeller::later);
    connect(&context_.keyStore, &wallet::KeyStore::changed, this, &SubmissionOutcomeTeller::later);
}

void SubmissionOutcomeTeller::later() { QTimer::singleShot(0, this, &SubmissionOutcomeTeller::tell); }

void SubmissionOutcomeTeller::tell() {
    workspace::Phase6bLiveSubmission& live = context_.liveSubmission;
    if (!live.waitingOutcome()) return;
    // Nothing is told to a locked wallet.
    if (context_.keyStore.hasPin() && !context_.keyStore.isUnlocked()) return;
    ScreenState* top = navigator_.top();
    if (!top || !top->isShown() || qobject_cast<PinUnlockScreen*>(top)) return;
    workspace::Phase6bOutcomeClaim claim = live.claim();
    // A receipt is not pushed under an open dialog (an amount typed for the
    // next stake, say): the message shows above it instead.
    const bool dialogOpen = top->dialogs() && !top->dialogs()->openDialogs().empty();
    auto* workspace = qobject_cast<Phase6bWorkspaceScreen*>(top);
    if (workspace && !workspace->state().actionInProgress() && !dialogOpen) {
        workspace->tellOutcome(std::move(claim));
        return;
    }
    Messenger* messenger = navigator_.services().messenger;
    if (!messenger) return;
    messenger->showLastingMessage(QString::fromStdString(claim.outcome().sentence()));
    // The home screen reads its balance again, now or when it is next shown.
    claim.told();
}

}  // namespace nuv::ui
