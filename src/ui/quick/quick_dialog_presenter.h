#pragma once

#include "ui/dialogs.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>


namespace nuv::ui {

// Shows each dialog as a QML popup (its root a NuvDialog) over the window's
// content, with the dialog state as its `dialog` property. The popup is
// destroyed once it has closed (after its exit transition); the dialog state
// outlives it.
class QuickDialogPresenter final : public QObject, public DialogPresenter {
    Q_OBJECT
public:
    explicit QuickDialogPresenter(QObject* parent = nullptr);
    void setWindow(QQuickWindow* window);
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    void present(DialogState& dialog) override;
    void dismiss(DialogState& dialog) override;

private slots:
    void popupClosed();

private:
    QPointer<QQuickWindow> window_;
    Dialogs* dialogs_ = nullptr;
};

}  // namespace nuv::ui
