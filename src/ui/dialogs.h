#pragma once

#include "platform/prompt_dismissal.h"
#include "ui/ui_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace nuv::ui {

class ScreenState;
class Dialogs;
namespace detail {
class ResultSlot;
}

// Base of a dialog's state object (the PIN prompt, the change-PIN dialog, the
// QR dialog...). Its QML file's root is a NuvDialog whose `dialog` property
// holds this object. The dialog ends with close(result); a dialog that the
// user dismisses (a tap outside or Escape, only when dismissible) ends with
// no result.
class DialogState : public UiState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are made in C++.")
    Q_PROPERTY(bool dismissible READ isDismissible CONSTANT)

public:
    // dismissible: a tap outside the dialog or Escape closes it.
    DialogState(QString page, bool dismissible, QObject* parent = nullptr);

    bool isDismissible() const { return dismissible_; }

    // Ends the dialog with the result (nothing once it has ended).
    Q_INVOKABLE void close(const QVariant& result = QVariant());

private:
    friend class Dialogs;
    bool dismissible_;
    Dialogs* host_ = nullptr;
};

// What a confirmation dialog says.
struct ConfirmOptions {
    QString title;
    QString text;
    QString cancelLabel = QStringLiteral("Cancel");
    QString confirmLabel = QStringLiteral("OK");
    // A tap outside (or Escape) closes it with no answer.
    bool dismissible = true;
};

// The state of qml/ConfirmDialog.qml.
class ConfirmDialogState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are made in C++.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)

public:
    explicit ConfirmDialogState(ConfirmOptions options, QObject* parent = nullptr);

    const QString& title() const { return options_.title; }
    const QString& text() const { return options_.text; }
    const QString& cancelLabel() const { return options_.cancelLabel; }
    const QString& confirmLabel() const { return options_.confirmLabel; }

    Q_INVOKABLE void confirm() { close(true); }
    Q_INVOKABLE void cancel() { close(false); }

private:
    ConfirmOptions options_;
};

// What the dialog host needs of the view that shows dialogs (QML popups in
// the program, a recorder in tests).
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // Shows the dialog's QML over the window. A dialog the user dismisses is
    // reported back with Dialogs::dismissed().
    virtual void present(DialogState& dialog) = 0;
    // Takes the dialog's QML away after it has ended.
    virtual void dismiss(DialogState& dialog) = 0;
    // The same for a dialog its asking side took away while the user may be
    // typing into it: what the user goes on typing for it must start nothing
    // behind it.
    virtual void takeAway(DialogState& dialog) { dismiss(dialog); }
};

// The dialogs that are open, over the one window. Dialogs serve only for
// confirmation and input.
class Dialogs : public QObject {
    Q_OBJECT
public:
    explicit Dialogs(DialogPresenter& presenter, QObject* parent = nullptr);
    ~Dialogs() override;

    // Opens the dialog; completes with its result (none when dismissed) on a
    // later turn of the event loop. With an owner the dialog ends with no
    // result when the owner leaves the navigation stack, and does not open at
    // all when the owner is not shown. With a dismissal the asking side can
    // end it: once dismissed, the open dialog is taken away (takeAway) and
    // one asked afterwards does not open at all.
    QCoro::Task<QVariant> open(std::unique_ptr<DialogState> dialog, ScreenState* owner = nullptr,
                               std::shared_ptr<platform::PromptDismissal> dismissal = {});
    // A confirmation: true, false, or none when dismissed.
    QCoro::Task<std::optional<bool>> confirm(ConfirmOptions options, ScreenState* owner = nullptr);

    // The presenter's report that the user dismissed the dialog.
    void dismissed(DialogState& dialog);
    // Ends the dialog with no result because the asking side no longer wants
    // its answer, not the user: the presenter keeps the keys the user types
    // for it from reaching the screen behind it (DialogPresenter::takeAway).
    void takeAway(DialogState& dialog);
    // Ends every open dialog with no result.
    void closeAll();

    // The open dialogs, oldest first.
    std::vector<DialogState*> openDialogs() const;

private:
    friend class DialogState;
    struct Entry {
        DialogState* dialog;
        std::shared_ptr<detail::ResultSlot> result;
        QMetaObject::Connection ownerWatch;
        platform::PromptDismissal::Registration dismissal;
    };
    void finish(DialogState& dialog, const QVariant& result, bool takenAway = false);

    DialogPresenter& presenter_;
    std::vector<Entry> open_;
};

}  // namespace nuv::ui
