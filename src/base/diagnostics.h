#pragma once
// The diagnostics log as the layers below the platform reach it (the RPC
// client's failures): one line at a time, through the sink the program's
// debug log installs (platform/debug_log.h), so that every diagnostic line
// goes to that one log and is off with it. Without a sink, lines go nowhere.

#include <string_view>

namespace nuv {

using DiagnosticsSink = void (*)(std::string_view line);

void setDiagnosticsSink(DiagnosticsSink sink);
void diagnosticsLine(std::string_view line);

}  // namespace nuv
