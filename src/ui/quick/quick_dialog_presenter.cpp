#include "ui/quick/quick_dialog_presenter.h"

#include <QDebug>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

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
    popup->deleteLater();
    if (dialog && dialog->isShown() && dialogs_) dialogs_->dismissed(*dialog);
}

void QuickDialogPresenter::dismiss(DialogState& dialog) {
    if (QObject* popup = dialog.view()) QMetaObject::invokeMethod(popup, "close");
}

}  // namespace nuv::ui
