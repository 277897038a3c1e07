#pragma once

#include <QLoggingCategory>

#include <string_view>

namespace nuv::platform {

// The debug log: the category "nuv.debug", off unless switched on
// (QT_LOGGING_RULES="nuv.debug=true"), so its addresses and amounts reach no
// console or journal by default.
QLoggingCategory& debugLogCategory();

// One diagnostic line to the debug log. Lines may carry addresses, amounts,
// hashes, the endpoint and errors; never a recovery phrase or a PIN.
void debugLog(std::string_view line);

}  // namespace nuv::platform
