#pragma once

#include <QLoggingCategory>

#include <string_view>

namespace nuv::platform {

// The debug log: the category "nuv.diagnostics", off unless switched on
// (QT_LOGGING_RULES="nuv.diagnostics=true"), so its addresses and amounts
// reach no console or journal by default. (A name ending in ".debug" would
// read as a message type in the rules.)
QLoggingCategory& debugLogCategory();

// One diagnostic line to the debug log, its invisible characters written out
// (escapeInvisible: "\u001B", "\u202E", a NUL and what follows it kept).
// Lines may carry addresses, amounts, hashes, the endpoint and errors; never
// a recovery phrase or a PIN.
void debugLog(std::string_view line);

}  // namespace nuv::platform
