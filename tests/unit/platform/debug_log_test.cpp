// The diagnostics log writes the node's words and stored text out: no line
// can move a terminal's cursor, colour it, reorder what it shows or end early.
#include "base/diagnostics.h"
#include "platform/debug_log.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace nuv::platform {
namespace {

QStringList& captured() {
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext&, const QString& message) { captured().append(message); }

TEST(DebugLogTest, EveryLineWritesItsInvisibleCharactersOut) {
    captured().clear();
    const QtMessageHandler previous = qInstallMessageHandler(&capture);
    const bool wasOn = debugLogCategory().isDebugEnabled();
    debugLogCategory().setEnabled(QtDebugMsg, true);
    static constexpr char kLine[] = "SEND: \x1b[31mred\x1b[0m\x0b\x0c\r\nnext \u0085\u2028\u202Eevil before\0after";
    debugLog(std::string_view(kLine, sizeof kLine - 1));
    // The layers below the platform write through the same log.
    diagnosticsLine("RPC: \u2066isolated\u2069");
    debugLogCategory().setEnabled(QtDebugMsg, false);
    debugLog("off: nothing written");
    debugLogCategory().setEnabled(QtDebugMsg, wasOn);
    qInstallMessageHandler(previous);

    EXPECT_EQ(captured(), (QStringList{
                              QStringLiteral("SEND: \\u001B[31mred\\u001B[0m\\u000B\\u000C\\u000D\\u000Anext "
                                             "\\u0085\\u2028\\u202Eevil before\\u0000after"),
                              QStringLiteral("RPC: \\u2066isolated\\u2069"),
                          }));
}

}  // namespace
}  // namespace nuv::platform
