#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nuv::ui {

class StateGuard;

// Common base of screen and dialog state objects: a QObject that a QML view
// shows while it is on the navigation stack (a screen) or open (a dialog).
//
// Lifetime. Whoever shows the state owns it. When it is taken off (popped,
// replaced, the stack reset, the dialog closed) it stops being shown at once,
// but it is deleted only when nothing needs it any more: no StateGuard holds
// it and its QML view item is gone. So a coroutine that took a guard before
// its first co_await can, after each co_await, ask the guard whether the
// state is still shown, and when it is, touch the object's members. Only when
// the owner itself is torn down (program exit) is the object deleted while
// guarded; the guard then reports it gone, never a dangling pointer.
class UiState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(UiState)
    QML_UNCREATABLE("State objects are made in C++.")
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)

public:
    // page: the QML file that shows this state, a path inside the NuvWallet
    // QML module ("qml/StartupPage.qml") or a full URL.
    explicit UiState(QString page, QObject* parent = nullptr);
    ~UiState() override;

    const QString& page() const { return page_; }
    // The QML file as a URL the engine can load.
    QString pageUrl() const;

    // On the navigation stack (also while covered by another screen) or, for
    // a dialog, open.
    bool isShown() const { return shown_; }

    // A guard for a coroutine of this object; take it before the first
    // co_await.
    StateGuard guard();
    // How many guards are held: the coroutines of this object that have not
    // ended yet (tests wait for none).
    int activeGuards() const { return holds_; }

    // Called by the view that shows this state: the item is kept track of so
    // the state outlives it.
    void attachView(QObject* item);
    QObject* view() const { return view_; }

signals:
    void shownChanged();

protected:
    // Runs when the state becomes shown.
    virtual void onShown() {}
    // Runs once when it is taken off, before the object is released.
    virtual void onRemoved() {}

private:
    friend class StateGuard;
    friend class Navigator;
    friend class Dialogs;

    void show();
    // Stops showing it and hands it over for deletion once unused.
    void retire();
    void releaseIfUnused();

    QString page_;
    bool shown_ = false;
    bool retired_ = false;
    int holds_ = 0;
    QPointer<QObject> view_;
};

// Held by a coroutine across its co_awaits: keeps its state object from being
// deleted and says whether it is still shown.
//
//   QCoro::Task<> SendScreen::send() {
//       auto alive = guard();
//       auto hash = co_await service.send(...);
//       if (!alive) co_return;   // screen gone: touch nothing
//       showMessage(...);
//   }
class StateGuard {
public:
    StateGuard() = default;
    explicit StateGuard(UiState* state);
    StateGuard(const StateGuard& other);
    StateGuard(StateGuard&& other) noexcept;
    StateGuard& operator=(StateGuard other) noexcept;
    ~StateGuard();

    // The state object exists and is still shown.
    bool shown() const { return state_ && state_->isShown(); }
    explicit operator bool() const { return shown(); }

    // Guards alive now, of every state object (also those deleted since):
    // the screen and dialog coroutines still running. A test ends with none.
    static int held();

private:
    void release();
    QPointer<UiState> state_;
    bool counted_ = false;
};

}  // namespace nuv::ui
