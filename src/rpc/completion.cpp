/*
 * Queues a coroutine's resumption on the application's event loop, or resumes it in place without
 * an application object.
 */
#include "rpc/completion.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace nuv::rpc::detail {

void postResume(std::coroutine_handle<> handle) {
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
        handle.resume();
    }
}

}  // namespace nuv::rpc::detail
