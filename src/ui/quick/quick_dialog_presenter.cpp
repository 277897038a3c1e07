#include "ui/quick/quick_dialog_presenter.h"

#include <QDebug>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace nuv::ui {

QuickDialogPresenter::QuickDialogPresenter(QObject* parent) : QObject(parent) {}

void QuickDialogPresenter::setWindow(QQuickWindow* window) { window_ = window; }

void QuickDialogPresenter::present(DialogState& dialog) {
    QQmlEngine* engine = window_ ? qmlEngine(window_) : nullptr;
    if (!engine) {
        qWarning().noquote() << "No window to show the dialog" << dialog.page();
        if (dialogs_) dialogs_->dismissed(dialog);
        return;
    }
    QQmlComponent component(engine, QUrl(dialog.pageUrl()));
    // Qt 6.4 crashes when an unready component is asked for an object.
    QObject* popup = !component.isReady() ? nullptr : component.createWithInitialProperties(
        {{QStringLiteral("dialog"), QVariant::fromValue<QObject*>(&dialog)},
         {QStringLiteral("parent"), QVariant::fromValue<QObject*>(window_->contentItem())}});
    if (!popup) {
        qWarning().noquote() << "Dialog failed to load:" << component.errorString();
        if (dialogs_) dialogs_->dismissed(dialog);
        return;
    }
    // As for a popup declared in the window: owned by its content item.
    popup->setParent(window_->contentItem());
    // A new dialog takes its keys, also those typed for one taken away before.
    takenKeys_.release();
    Opener opener{popup, window_->activeFocusItem(), Qt::OtherFocusReason};
    // A control reached by the keyboard gets its focus back the same way,
    // so its focus ring shows again.
    const QVariant reason = opener.item ? opener.item->property("focusReason") : QVariant();
    if (reason.isValid()) opener.reason = static_cast<Qt::FocusReason>(reason.toInt());
    openers_.push_back(std::move(opener));
    dialog.attachView(popup);
    const QMetaMethod closed = popup->metaObject()->method(popup->metaObject()->indexOfSignal("closed()"));
    const QMetaMethod onClosed = metaObject()->method(metaObject()->indexOfSlot("popupClosed()"));
    connect(popup, closed, this, onClosed);
    QMetaObject::invokeMethod(popup, "open");
}

void QuickDialogPresenter::popupClosed() {
    QObject* popup = sender();
    if (!popup) return;
    // A popup that closed by itself was dismissed by the user (a tap outside,
    // Escape); one closed through dismiss() has ended already.
    auto* dialog = qobject_cast<DialogState*>(popup->property("dialog").value<QObject*>());
    returnFocus(popup);
    popup->deleteLater();
    if (dialog && dialog->isShown() && dialogs_) dialogs_->dismissed(*dialog);
}

void QuickDialogPresenter::returnFocus(QObject* popup) {
    const auto found = std::find_if(openers_.begin(), openers_.end(), [popup](const Opener& o) { return o.popup == popup; });
    if (found == openers_.end()) return;
    const Opener opener = *found;
    openers_.erase(found);
    openers_.erase(std::remove_if(openers_.begin(), openers_.end(), [](const Opener& o) { return !o.popup; }),
                   openers_.end());
    // Qt hands the focus to the window's content (the next control in the
    // chain takes it), not to the opener. A page that left meanwhile, or a
    // control that was hidden or disabled, keeps what Qt chose.
    QQuickItem* item = opener.item;
    if (!item || !window_ || item->window() != window_ || !item->isVisible() || !item->isEnabled()) return;
    if (item == window_->contentItem()) return;
    const bool keyboard = opener.reason == Qt::TabFocusReason || opener.reason == Qt::BacktabFocusReason ||
                          opener.reason == Qt::ShortcutFocusReason;
    item->forceActiveFocus(keyboard ? opener.reason : Qt::OtherFocusReason);
}

void QuickDialogPresenter::dismiss(DialogState& dialog) {
    if (QObject* popup = dialog.view()) QMetaObject::invokeMethod(popup, "close");
}

void QuickDialogPresenter::takeAway(DialogState& dialog) {
    // Held from this moment, while the popup plays its exit transition.
    takenKeys_.hold(window_);
    dismiss(dialog);
}

}  // namespace nuv::ui
