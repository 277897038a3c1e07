/*
 * Holds one process-wide function pointer, null until set; each line goes to it or is dropped.
 */
#include "base/diagnostics.h"

namespace nuv {

namespace {
DiagnosticsSink& sink() {
    static DiagnosticsSink installed = nullptr;
    return installed;
}
}  // namespace

void setDiagnosticsSink(DiagnosticsSink next) { sink() = next; }

void diagnosticsLine(std::string_view line) {
    if (DiagnosticsSink installed = sink()) installed(line);
}

}  // namespace nuv
