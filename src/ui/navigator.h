#pragma once

#include "ui/screen_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace nuv::ui {

class Messenger;
class Dialogs;
class FrameScheduler;
namespace detail {
class ResultSlot;
}

// What the navigator needs of the view that shows the stack (the QML
// StackView in the program, a recorder in tests). Each call mirrors one change
// the navigator has already made to its own list of routes.
class NavigatorView {
public:
    virtual ~NavigatorView() = default;
    // Shows the screen's page on top of the others.
    virtual void push(ScreenState& screen) = 0;
    // Removes the top page.
    virtual void pop() = 0;
    // Puts the screen's page in place of the top one.
    virtual void replaceTop(ScreenState& screen) = 0;
    // Puts the screen's page in place of every page.
    virtual void replaceAll(ScreenState& screen) = 0;
};

// The services a screen reaches through its navigator.
struct UiServices {
    Messenger* messenger = nullptr;
    Dialogs* dialogs = nullptr;
    FrameScheduler* frames = nullptr;
};

// The one navigation stack. It owns the screens on it; a screen taken off
// stops being shown at once and is deleted once unused (see UiState).
// Every awaited result arrives on the next turn of the event loop: the
// pushed screen's close() result, or none when it was popped by the back
// action, replaced or removed by a reset.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The navigator is made in C++.")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY depthChanged)

public:
    Navigator(NavigatorView& view, UiServices services, QObject* parent = nullptr);
    ~Navigator() override;

    const UiServices& services() const { return services_; }

    // Pushes the screen on top; completes when it leaves the stack.
    QCoro::Task<QVariant> push(std::unique_ptr<ScreenState> screen);
    // Puts the screen in place of the top one (pushes it on an empty stack).
    QCoro::Task<QVariant> replace(std::unique_ptr<ScreenState> screen);
    // Makes the screen the only one: every earlier screen leaves the stack,
    // so back cannot reach any of them.
    QCoro::Task<QVariant> resetTo(std::unique_ptr<ScreenState> screen);

    // Pops the top screen with the result; false when it is the only one.
    Q_INVOKABLE bool pop(const QVariant& result = QVariant());
    // Pops `screen` when it is the top one.
    bool close(ScreenState* screen, const QVariant& result = QVariant());

    int depth() const { return int(routes_.size()); }
    bool canPop() const { return routes_.size() > 1; }
    ScreenState* top() const;
    bool contains(const ScreenState* screen) const;

signals:
    void depthChanged();
    // Another screen is on top (pushed, popped, replaced or reset to).
    void topChanged();

private:
    struct Route {
        ScreenState* screen;
        std::shared_ptr<detail::ResultSlot> result;
    };

    Route adopt(std::unique_ptr<ScreenState> screen);
    void release(Route route, const QVariant& result);

    NavigatorView& view_;
    UiServices services_;
    std::vector<Route> routes_;
};

}  // namespace nuv::ui
