/*
 * Turns session times and big integers into the text that evidence stores, delegating times to the
 * platform functions, and tests how deep JSON nests.
 */
#include "workspace/session_values.h"

#include "platform/iso_time.h"

namespace nuv::workspace {

std::string utcIsoText(SessionTime time) { return platform::formatUtcIso(time); }

std::optional<SessionTime> parseIsoDateTime(std::string_view text) { return platform::parseUtcIsoAsWritten(text); }

std::string decimalText(const BigInt& value) { return value.str(); }

bool jsonNestsDeeperThan(const Json& value, std::size_t limit) {
    if (!value.is_structured()) return false;
    // With limit 1, [1] passes, while [[]] reaches this line and counts as too deep.
    if (limit == 0) return true;
    for (const auto& element : value) {
        if (jsonNestsDeeperThan(element, limit - 1)) return true;
    }
    return false;
}

}  // namespace nuv::workspace
