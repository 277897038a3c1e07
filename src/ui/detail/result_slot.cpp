/*
 * Hands one value to one waiting coroutine, in either order: a value that comes first is stored,
 * and a later awaiter takes it without suspending.
 */
#include "ui/detail/result_slot.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace nuv::ui::detail {

void ResultSlot::complete(QVariant value) {
    if (done_) return;
    done_ = true;
    value_ = std::move(value);
    std::coroutine_handle<> waiter = std::exchange(waiter_, nullptr);
    if (!waiter) return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    } else {
        // Without an application object there is nothing to queue the call on, so the waiter runs
        // inside this call.
        waiter.resume();
    }
}

QCoro::Task<QVariant> awaitResult(std::shared_ptr<ResultSlot> slot) {
    co_return co_await ResultSlot::Awaiter(std::move(slot));
}

}  // namespace nuv::ui::detail
