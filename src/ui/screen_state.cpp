/*
 * Gives screens their way to the navigator's services and keeps them usable when there is none.
 * Each accessor yields null without a navigator, and the calls built on them then do nothing or
 * return a task that completes with an empty result, so callers can await either way.
 */
#include "ui/screen_state.h"

#include "ui/detail/result_slot.h"
#include "ui/dialogs.h"
#include "ui/frame_scheduler.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

#include <QPointer>

#include <utility>

namespace nuv::ui {

namespace {

// The slot is completed before it is awaited, so the caller gets its empty result without waiting
// on anything.
QCoro::Task<QVariant> noResult() {
    auto slot = std::make_shared<detail::ResultSlot>();
    slot->complete(QVariant());
    return detail::awaitResult(slot);
}

// An empty optional, not false: callers can tell "never asked" from "cancelled".
QCoro::Task<std::optional<bool>> noAnswer() { co_return std::optional<bool>(); }

}  // namespace

ScreenState::ScreenState(QString page, QObject* parent) : UiState(std::move(page), parent) {}

Messenger* ScreenState::messenger() const { return navigator_ ? navigator_->services().messenger : nullptr; }

Dialogs* ScreenState::dialogs() const { return navigator_ ? navigator_->services().dialogs : nullptr; }

FrameScheduler* ScreenState::frames() const { return navigator_ ? navigator_->services().frames : nullptr; }

OutcomeMessages::OutcomeMessages(Navigator* navigator) : navigator_(navigator) {}

void OutcomeMessages::show(const QString& text) const {
    // Unlike ScreenState::showMessage(), this asks only for a living navigator, not for a shown
    // screen.
    if (!navigator_) return;
    if (Messenger* m = navigator_->services().messenger) m->showMessage(text);
}

void ScreenState::showMessage(const QString& text) {
    if (!isShown()) return;
    if (Messenger* m = messenger()) m->showMessage(text);
}

bool ScreenState::close(const QVariant& result) { return navigator_ && navigator_->close(this, result); }

QCoro::Task<QVariant> ScreenState::replaceWith(std::unique_ptr<ScreenState> next) {
    // On refusal next is destroyed on return, as this call owns it.
    if (!navigator_ || navigator_->top() != this) return noResult();
    return navigator_->replace(std::move(next));
}

QCoro::Task<QVariant> ScreenState::openDialog(std::unique_ptr<DialogState> dialog,
                                              std::shared_ptr<platform::PromptDismissal> dismissal) {
    Dialogs* host = dialogs();
    if (!host) return noResult();
    return host->open(std::move(dialog), this, std::move(dismissal));
}

QCoro::Task<std::optional<bool>> ScreenState::confirm(ConfirmOptions options) {
    Dialogs* host = dialogs();
    if (!host) return noAnswer();
    return host->confirm(std::move(options), this);
}

void ScreenState::afterNextFrame(std::function<void()> callback) {
    FrameScheduler* scheduler = frames();
    if (!scheduler || !isShown()) return;
    // No guard: a pending frame is no running flow of the screen.
    scheduler->afterNextFrame(this, [screen = QPointer<ScreenState>(this), callback = std::move(callback)] {
        if (screen && screen->isShown()) callback();
    });
}

}  // namespace nuv::ui
