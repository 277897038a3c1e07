#pragma once

#include "platform/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::platform {

// ISO-8601 texts of instants, with milliseconds and, only when they are not
// zero, microseconds: "2025-03-01T14:05:09.123" or "...09.123456".

// UTC with a trailing "Z".
std::string formatUtcIso(WallTime time);

// The local date and time of this machine, without a zone designator.
std::string formatLocalIso(WallTime time);

// Reads "YYYY-MM-DD", optionally followed by "T" or a space and
// "HH:MM[:SS[.fraction]]" (colons optional), optionally followed by "Z" or an
// offset "+HH[:MM]". Without a zone the text is local time. Anything else gives
// no value.
std::optional<WallTime> parseIsoTime(std::string_view text);

}  // namespace nuv::platform
