/*
 * Shows one message at a time and takes it down by timer. show() gives each message a new serial
 * and starts a timer that carries it; expire() dismisses only while that serial is current, so the
 * timers of replaced messages do nothing. dismiss() moves on to the front of the queue.
 */
#include "ui/messenger.h"

#include "platform/clock.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace nuv::ui {

namespace {

// The messenger may be destroyed during the sleep, hence the QPointer.
QCoro::Task<> hideAfter(platform::Clock& clock, QPointer<SnackBarMessenger> messenger, int serial) {
    co_await clock.sleep(SnackBarMessenger::kDuration);
    if (messenger) messenger->expire(serial);
}

}  // namespace

SnackBarMessenger::SnackBarMessenger(platform::Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void SnackBarMessenger::showMessage(const QString& text) {
    // With a lasting message on screen, plain B then plain C leaves only C waiting; B, lasting D,
    // then C leaves all three.
    if (visible_ && lasting_) {
        // Only the newest plain message waits; a lasting one ahead of it keeps its place.
        if (!waiting_.empty() && !waiting_.back().lasting) waiting_.back().text = text;
        else waiting_.push_back({text, false});
        return;
    }
    show(text, false);
}

void SnackBarMessenger::showLastingMessage(const QString& text) {
    if (visible_ && lasting_) {
        waiting_.push_back({text, true});
        return;
    }
    show(text, true);
}

void SnackBarMessenger::show(const QString& text, bool lasting) {
    text_ = text;
    visible_ = true;
    lasting_ = lasting;
    ++serial_;
    emit changed();
    hideAfter(clock_, this, serial_);
}

void SnackBarMessenger::expire(int serial) {
    if (serial == serial_) dismiss();
}

void SnackBarMessenger::dismiss() {
    if (!visible_) return;
    if (!waiting_.empty()) {
        const Waiting next = waiting_.front();
        waiting_.pop_front();
        show(next.text, next.lasting);
        return;
    }
    visible_ = false;
    lasting_ = false;
    emit changed();
}

}  // namespace nuv::ui
