#pragma once

#include "platform/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::platform {

// ISO-8601 texts of instants, with milliseconds and, only when they are not
// zero, microseconds: "2025-03-01T14:05:09.123" or "...09.123456".

// UTC with a trailing "Z". Only times within the years 0000 to 9999 have
// this form (four year digits, no sign): any other throws nuv::RangeError.
std::string formatUtcIso(WallTime time);

// Exactly the text formatUtcIso writes, "YYYY-MM-DDTHH:MM:SS.mmmZ" or
// "YYYY-MM-DDTHH:MM:SS.mmmuuuZ" with microseconds that are not zero, of a
// real date and time: the stored formats' times. Anything else (an offset, a
// space for "T", no seconds or fraction, a comma) gives no value.
std::optional<WallTime> parseUtcIsoAsWritten(std::string_view text);

// The local date and time of this machine, without a zone designator.
std::string formatLocalIso(WallTime time);

// Reads "YYYY-MM-DD", optionally followed by "T" or a space and
// "HH:MM[:SS[.fraction]]" (colons optional), optionally followed by "Z" or an
// offset "+HH[:MM]". Without a zone the text is local time. Anything else gives
// no value.
std::optional<WallTime> parseIsoTime(std::string_view text);

}  // namespace nuv::platform
