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

StateGuard::StateGuard(UiState* state) : state_(state) {
    if (state) ++state->holds_;
}

StateGuard::StateGuard(const StateGuard& other) : StateGuard(other.state_.data()) {}

StateGuard::StateGuard(StateGuard&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}

StateGuard& StateGuard::operator=(StateGuard other) noexcept {
    std::swap(state_, other.state_);
    return *this;
}

StateGuard::~StateGuard() { release(); }

void StateGuard::release() {
    if (UiState* state = state_.data()) {
        state_ = nullptr;
        --state->holds_;
        state->releaseIfUnused();
    }
}

}  // namespace nuv::ui
