/*
 * Keeps the list of routes, each a screen with the slot its caller awaits. An operation changes
 * the list first, then has the view follow, then shows or retires screens, and emits topChanged
 * last. Code called from the view or from a signal therefore finds the list already in its new
 * state.
 */
#include "ui/navigator.h"

#include "ui/detail/result_slot.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace nuv::ui {

Navigator::Navigator(NavigatorView& view, UiServices services, QObject* parent)
    : QObject(parent), view_(view), services_(services) {}

Navigator::~Navigator() {
    // Program exit: the screens go with this object (their children), and
    // whoever still awaits one gets none.
    for (auto& route : routes_) route.result->complete(QVariant());
}

// Ownership passes from the unique_ptr to the QObject parent, so a Route can hold the screen as a
// bare pointer.
Navigator::Route Navigator::adopt(std::unique_ptr<ScreenState> screen) {
    Q_ASSERT(screen);
    ScreenState* raw = screen.release();
    raw->setParent(this);
    raw->navigator_ = this;
    return Route{raw, std::make_shared<detail::ResultSlot>()};
}

// Expects a route already taken out of routes_. The screen is retired before the result completes.
void Navigator::release(Route route, const QVariant& result) {
    route.screen->retire();
    route.result->complete(result);
}

QCoro::Task<QVariant> Navigator::push(std::unique_ptr<ScreenState> screen) {
    Route route = adopt(std::move(screen));
    routes_.push_back(route);
    view_.push(*route.screen);
    emit depthChanged();
    route.screen->show();
    emit topChanged();
    return detail::awaitResult(route.result);
}

QCoro::Task<QVariant> Navigator::replace(std::unique_ptr<ScreenState> screen) {
    // Going through push() also sends depthChanged, which the swap below does not need because the
    // depth stays the same.
    if (routes_.empty()) return push(std::move(screen));
    Route route = adopt(std::move(screen));
    Route old = std::exchange(routes_.back(), route);
    view_.replaceTop(*route.screen);
    route.screen->show();
    release(old, QVariant());
    emit topChanged();
    return detail::awaitResult(route.result);
}

QCoro::Task<QVariant> Navigator::resetTo(std::unique_ptr<ScreenState> screen) {
    Route route = adopt(std::move(screen));
    std::vector<Route> old = std::exchange(routes_, {route});
    view_.replaceAll(*route.screen);
    // The new depth is 1, so going from 3 or 0 is a change and going from 1 is not.
    if (old.size() != 1) emit depthChanged();
    route.screen->show();
    // Top first, as if popped one by one.
    for (auto it = old.rbegin(); it != old.rend(); ++it) release(*it, QVariant());
    emit topChanged();
    return detail::awaitResult(route.result);
}

bool Navigator::pop(const QVariant& result) {
    if (!canPop()) return false;
    Route route = routes_.back();
    routes_.pop_back();
    view_.pop();
    emit depthChanged();
    release(route, result);
    emit topChanged();
    return true;
}

bool Navigator::close(ScreenState* screen, const QVariant& result) {
    // A late close from a covered screen must not pop the one above it. The only screen on the
    // stack gets false too, from pop().
    if (!screen || top() != screen) return false;
    return pop(result);
}

ScreenState* Navigator::top() const { return routes_.empty() ? nullptr : routes_.back().screen; }

bool Navigator::contains(const ScreenState* screen) const {
    return std::any_of(routes_.begin(), routes_.end(), [&](const Route& r) { return r.screen == screen; });
}

}  // namespace nuv::ui
