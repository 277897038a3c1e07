#pragma once

#include "ui/dialogs.h"
#include "ui/frame_scheduler.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "ui/quick/quick_dialog_presenter.h"
#include "ui/quick/quick_stack_view.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;
class QQmlEngine;

namespace nuv::platform {
class Clock;
}

namespace nuv::ui {

// The first window's size on a screen with this much room (logical pixels,
// so 2x scaling halves it): the preferred size where it fits, else the room
// there is; the minimum never asks for more than the room either.
struct FirstWindowSize {
    QSize size;
    QSize minimum;
    bool fits = true;  // the preferred size fits as it is (else the window fills the room)
};
FirstWindowSize fitFirstWindow(QSize preferred, QSize minimum, QSize available);

// The program's user-interface frame: the one navigator over Main.qml's
// StackView, the snack bars, the dialogs and the frame callbacks. Main.qml
// gets it as its `shell` property.
//
//   QQmlApplicationEngine engine;            // declared first: outlives the shell
//   Shell shell(SystemClock::instance());
//   initQmlEngine(engine);
//   QQuickWindow* window = shell.load(engine);
//   shell.navigator().resetTo(std::make_unique<FirstScreen>());
//
// The shell owns the window and destroys it first (open popups with it),
// while the engine still lives.
//
// Keys of the desktop that Qt Quick Controls leave out: Enter (or Return) on
// a focused button presses it, as Space does. The first window opens
// fitted to its screen (show()).
class Shell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell is made in C++.")
    Q_PROPERTY(nuv::ui::Navigator* navigator READ navigatorObject CONSTANT)
    Q_PROPERTY(nuv::ui::SnackBarMessenger* messenger READ messengerObject CONSTANT)

public:
    explicit Shell(platform::Clock& clock, QObject* parent = nullptr);
    ~Shell() override;

    // Loads Main.qml with this shell and attaches to its window; the window
    // is not shown yet. The engine must outlive the shell. Throws
    // nuv::StateError when Main.qml does not load.
    QQuickWindow* load(QQmlEngine& engine);
    // The same, with the event loop running while the engine's loader thread
    // reads and compiles the types (a key ring answer, say, is taken then).
    QCoro::Task<QQuickWindow*> loadWhileEventsRun(QQmlEngine& engine);
    // Attaches to a window that holds a NuvStackView named "navigationStack".
    void attach(QQuickWindow& window);
    // Shows the window fitted to its screen's available area and centred on
    // it, and asks for the keyboard focus.
    void show();

    Navigator& navigator() { return navigator_; }
    SnackBarMessenger& messenger() { return messenger_; }
    Dialogs& dialogs() { return dialogs_; }
    QuickFrameScheduler& frames() { return frames_; }
    QQuickWindow* window() const { return window_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* create(QQmlComponent& component);
    Navigator* navigatorObject() { return &navigator_; }
    SnackBarMessenger* messengerObject() { return &messenger_; }

    QuickStackView stackView_;
    QuickDialogPresenter presenter_;
    SnackBarMessenger messenger_;
    Dialogs dialogs_;
    QuickFrameScheduler frames_;
    Navigator navigator_;
    std::unique_ptr<QQuickWindow> window_;
};

}  // namespace nuv::ui
