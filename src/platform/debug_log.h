#pragma once

#include <string_view>

namespace nuv::platform {

// One diagnostic line to the debug log. Lines may carry addresses, amounts,
// hashes, the endpoint and errors; never a recovery phrase or a PIN.
void debugLog(std::string_view line);

}  // namespace nuv::platform
