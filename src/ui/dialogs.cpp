/*
 * Keeps the list of open dialogs and pairs each with a one-shot slot that its opener awaits.
 * open() lists the dialog and presents it; a button, a tap outside, a departing owner or a
 * dismissal by the asking side then ends it through finish(), which drops the entry, tells the
 * presenter and fills the slot. Because finish() acts only on a listed dialog, the first ending
 * wins.
 */
#include "ui/dialogs.h"

#include "ui/detail/result_slot.h"
#include "ui/screen_state.h"

#include <algorithm>
#include <utility>

namespace nuv::ui {

DialogState::DialogState(QString page, bool dismissible, QObject* parent)
    : UiState(std::move(page), parent), dismissible_(dismissible) {}

void DialogState::close(const QVariant& result) {
    if (host_ && isShown()) host_->finish(*this, result);
}

ConfirmDialogState::ConfirmDialogState(ConfirmOptions options, QObject* parent)
    : DialogState(QStringLiteral("qml/ConfirmDialog.qml"), options.dismissible, parent), options_(std::move(options)) {}

Dialogs::Dialogs(DialogPresenter& presenter, QObject* parent) : QObject(parent), presenter_(presenter) {}

// Openers still waiting get an empty result instead of hanging; the presenter is not called.
Dialogs::~Dialogs() {
    for (auto& entry : open_) {
        disconnect(entry.ownerWatch);
        entry.result->complete(QVariant());
    }
}

QCoro::Task<QVariant> Dialogs::open(std::unique_ptr<DialogState> dialog, ScreenState* owner,
                                    std::shared_ptr<platform::PromptDismissal> dismissal) {
    auto result = std::make_shared<detail::ResultSlot>();
    if (!dialog || (owner && !owner->isShown()) || (dismissal && dismissal->dismissed())) {
        result->complete(QVariant());
        return detail::awaitResult(result);
    }
    DialogState* raw = dialog.release();
    raw->setParent(this);
    raw->host_ = this;
    Entry entry{raw, result, {}, {}};
    if (owner) {
        entry.ownerWatch = connect(owner, &UiState::shownChanged, raw, [this, raw, owner] {
            if (!owner->isShown()) finish(*raw, QVariant());
        });
    }
    // Not dismissed yet (see above): the callback runs later, if at all.
    if (dismissal) entry.dismissal = dismissal->onDismiss([this, raw] { takeAway(*raw); });
    // Listed before it is shown, since a dismissal reported from inside present() would be ignored
    // if finish() found no entry.
    open_.push_back(std::move(entry));
    raw->show();
    presenter_.present(*raw);
    return detail::awaitResult(result);
}

QCoro::Task<std::optional<bool>> Dialogs::confirm(ConfirmOptions options, ScreenState* owner) {
    const QVariant answer = co_await open(std::make_unique<ConfirmDialogState>(std::move(options)), owner);
    // Keeps "no answer" apart from "cancel": toBool() on an invalid variant would also give false.
    if (!answer.isValid()) co_return std::optional<bool>();
    co_return std::optional<bool>(answer.toBool());
}

void Dialogs::dismissed(DialogState& dialog) { finish(dialog, QVariant()); }

void Dialogs::takeAway(DialogState& dialog) { finish(dialog, QVariant(), /*takenAway=*/true); }

void Dialogs::finish(DialogState& dialog, const QVariant& result, bool takenAway) {
    auto it = std::find_if(open_.begin(), open_.end(), [&](const Entry& e) { return e.dialog == &dialog; });
    if (it == open_.end()) return;
    // The entry leaves the list before the presenter is called, so a report coming back from there
    // finds nothing and cannot end the dialog twice.
    Entry entry = std::move(*it);
    open_.erase(it);
    disconnect(entry.ownerWatch);
    if (takenAway) {
        presenter_.takeAway(dialog);
    } else {
        presenter_.dismiss(dialog);
    }
    dialog.retire();
    // Filled last: without an application object the waiter resumes inside this call, and the
    // dialog must already be retired by then.
    entry.result->complete(result);
}

void Dialogs::closeAll() {
    while (!open_.empty()) finish(*open_.back().dialog, QVariant());
}

std::vector<DialogState*> Dialogs::openDialogs() const {
    std::vector<DialogState*> out;
    for (const auto& e : open_) out.push_back(e.dialog);
    return out;
}

}  // namespace nuv::ui
