#pragma once

#include "ui/dialogs.h"
#include "ui/quick/taken_prompt_keys.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <vector>


namespace nuv::ui {

// Shows each dialog as a QML popup (its root a NuvDialog) over the window's
// content, with the dialog state as its `dialog` property. The popup is
// destroyed once it has closed (after its exit transition); the dialog state
// outlives it. When it closes, the keyboard focus goes back to the control
// that had it when the dialog opened (the one that opened it), where that
// control is still shown. A dialog taken away by its asking side holds back
// the keys still typed for it (TakenPromptKeys) until the user's next
// deliberate act or the next dialog.
class QuickDialogPresenter final : public QObject, public DialogPresenter {
    Q_OBJECT
public:
    explicit QuickDialogPresenter(QObject* parent = nullptr);
    void setWindow(QQuickWindow* window);
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    void present(DialogState& dialog) override;
    void dismiss(DialogState& dialog) override;
    void takeAway(DialogState& dialog) override;

private slots:
    void popupClosed();

private:
    struct Opener {
        QPointer<QObject> popup;
        QPointer<QQuickItem> item;
        Qt::FocusReason reason = Qt::OtherFocusReason;
    };
    void returnFocus(QObject* popup);

    QPointer<QQuickWindow> window_;
    std::vector<Opener> openers_;
    TakenPromptKeys takenKeys_;
    Dialogs* dialogs_ = nullptr;
};

}  // namespace nuv::ui
