#include "ui/messenger.h"

#include "platform/clock.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace nuv::ui {

namespace {

QCoro::Task<> hideAfter(platform::Clock& clock, QPointer<SnackBarMessenger> messenger, int serial) {
    co_await clock.sleep(SnackBarMessenger::kDuration);
    if (messenger && messenger->serial() == serial) messenger->dismiss();
}

}  // namespace

SnackBarMessenger::SnackBarMessenger(platform::Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void SnackBarMessenger::showMessage(const QString& text) {
    text_ = text;
    visible_ = true;
    ++serial_;
    emit changed();
    hideAfter(clock_, this, serial_);
}

void SnackBarMessenger::dismiss() {
    if (!visible_) return;
    visible_ = false;
    emit changed();
}

}  // namespace nuv::ui
