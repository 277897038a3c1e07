#include "platform/debug_log.h"

#include <QString>

namespace nuv::platform {

QLoggingCategory& debugLogCategory() {
    // Its debug messages are off by default (info and above stay on).
    static QLoggingCategory category("nuv.diagnostics", QtInfoMsg);
    return category;
}

namespace {
const QLoggingCategory& category() { return debugLogCategory(); }
}  // namespace

void debugLog(std::string_view line) {
    qCDebug(category).noquote() << QString::fromUtf8(line.data(), qsizetype(line.size()));
}

}  // namespace nuv::platform
