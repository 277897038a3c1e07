#pragma once

#include "ui/ui_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace nuv::platform {
class PromptDismissal;
}

namespace nuv::ui {

class Navigator;
class Messenger;
class Dialogs;
class DialogState;
class FrameScheduler;
struct ConfirmOptions;

// Where the user is now, for the outcome of an action that goes on after its
// screen was left: shows through the navigator's messenger while the
// navigator lives (the window's), nothing once it is gone. A copy is what a
// coroutine keeps instead of its screen's messenger, which it may outlive.
class OutcomeMessages {
public:
    OutcomeMessages() = default;
    explicit OutcomeMessages(Navigator* navigator);
    void show(const QString& text) const;

private:
    QPointer<Navigator> navigator_;
};

// Base of every screen's state object: the C++ side of one page on the
// navigation stack. A subclass holds the screen's fields and flags as
// properties, its actions as invokables, and names its QML page:
//
//   class SendScreen : public ScreenState {
//       Q_OBJECT
//   public:
//       SendScreen() : ScreenState(QStringLiteral("qml/screens/SendPage.qml")) {}
//   };
//
// The page's root is a NuvScaffold whose `screen` property holds this object.
// The navigator sets the services below when it puts the screen on the stack;
// before that they are null (do nothing with them in the constructor; use
// onShown()).
class ScreenState : public UiState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")

public:
    explicit ScreenState(QString page, QObject* parent = nullptr);

    Navigator* navigator() const { return navigator_; }
    Messenger* messenger() const;
    Dialogs* dialogs() const;
    FrameScheduler* frames() const;

    // One transient message, unless this screen is gone.
    Q_INVOKABLE void showMessage(const QString& text);
    // Messages that still reach the user after this screen is gone.
    OutcomeMessages outcomeMessages() const { return OutcomeMessages(navigator_); }

    // Takes this screen off the stack, handing the result to whoever pushed
    // it. Only the top screen can close; false otherwise (or when it is the
    // only screen).
    Q_INVOKABLE bool close(const QVariant& result = QVariant());
    // The back action: close without a result.
    Q_INVOKABLE bool goBack() { return close(); }

    // Puts `next` in this screen's place (this screen must be the top one).
    // The task completes with next's result; at once with none when refused.
    QCoro::Task<QVariant> replaceWith(std::unique_ptr<ScreenState> next);

    // Opens a dialog owned by this screen: it closes by itself with no result
    // when this screen leaves the stack. Completes with the dialog's result,
    // none when dismissed; at once with none when this screen is not shown.
    // With a dismissal the asking side can take it away (Dialogs::open).
    QCoro::Task<QVariant> openDialog(std::unique_ptr<DialogState> dialog,
                                     std::shared_ptr<platform::PromptDismissal> dismissal = {});
    // A confirmation dialog owned by this screen: true (confirm), false
    // (cancel) or none (dismissed, or the screen left).
    QCoro::Task<std::optional<bool>> confirm(ConfirmOptions options);

    // Runs the callback at the end of the next frame when this screen is
    // still shown then. Called from onShown() it runs after the screen's
    // first frame.
    void afterNextFrame(std::function<void()> callback);

private:
    friend class Navigator;
    Navigator* navigator_ = nullptr;
};

}  // namespace nuv::ui
