/*
 * Moves a state object from shown to retired and puts off its deletion until nothing uses it.
 * retire(), the release of a guard and the destroyed signal of the view may come in any order, so
 * each of them ends in releaseIfUnused(), and whichever comes last schedules the deletion.
 * StateGuard adds to the holds_ count of its object and to one count for the whole program.
 */
#include "ui/ui_state.h"

#include <QQmlEngine>

#include <utility>

namespace nuv::ui {

UiState::UiState(QString page, QObject* parent) : QObject(parent), page_(std::move(page)) {
    // QML must never garbage-collect a state object it was handed.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

UiState::~UiState() = default;

QString UiState::pageUrl() const {
    if (page_.contains(QLatin1String(":/"))) return page_;
    return QStringLiteral("qrc:/NuvWallet/") + page_;
}

StateGuard UiState::guard() { return StateGuard(this); }

void UiState::attachView(QObject* item) {
    if (view_) disconnect(view_, &QObject::destroyed, this, nullptr);
    view_ = item;
    // QPointer is cleared before destroyed() is emitted, so view_ is already null when the slot
    // tests it.
    if (item) connect(item, &QObject::destroyed, this, &UiState::releaseIfUnused);
}

void UiState::show() {
    if (shown_ || retired_) return;
    shown_ = true;
    emit shownChanged();
    onShown();
}

void UiState::retire() {
    if (retired_) return;
    retired_ = true;
    const bool wasShown = shown_;
    shown_ = false;
    if (wasShown) emit shownChanged();
    onRemoved();
    releaseIfUnused();
}

void UiState::releaseIfUnused() {
    // Deferred: the caller may be a coroutine of this very object that is
    // just finishing, or a signal handler of its view.
    if (retired_ && holds_ == 0 && !view_) deleteLater();
}

namespace {
int liveGuards = 0;
}  // namespace

int StateGuard::held() { return liveGuards; }

StateGuard::StateGuard(UiState* state) : state_(state), counted_(state != nullptr) {
    if (state) {
        ++state->holds_;
        ++liveGuards;
    }
}

StateGuard::StateGuard(const StateGuard& other) : StateGuard(other.state_.data()) {}

StateGuard::StateGuard(StateGuard&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)), counted_(std::exchange(other.counted_, false)) {}

// The parameter is taken by value: after the swap it carries the old hold and releases it as it
// goes.
StateGuard& StateGuard::operator=(StateGuard other) noexcept {
    std::swap(state_, other.state_);
    std::swap(counted_, other.counted_);
    return *this;
}

StateGuard::~StateGuard() { release(); }

void StateGuard::release() {
    // Counted apart from state_, which turns null when the object is deleted under its guard; the
    // total must still go down then.
    if (std::exchange(counted_, false)) --liveGuards;
    if (UiState* state = state_.data()) {
        state_ = nullptr;
        --state->holds_;
        state->releaseIfUnused();
    }
}

}  // namespace nuv::ui
