#include "platform/debug_log.h"

#include "base/diagnostics.h"
#include "base/utf_text.h"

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
    if (!category().isDebugEnabled()) return;
    // A line may quote the node's words or stored text: nothing in it may
    // move the terminal's cursor, colour it or reorder what it shows.
    const std::string shown = escapeInvisible(line);
    qCDebug(category).noquote() << QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

namespace {
// The layers below (the RPC client) write to this log too, from the start.
[[maybe_unused]] const bool kDebugLogIsTheDiagnosticsSink = (setDiagnosticsSink(&debugLog), true);
}  // namespace

}  // namespace nuv::platform
