#include "workspace/session_values.h"

#include "platform/iso_time.h"

namespace nuv::workspace {

std::string utcIsoText(SessionTime time) { return platform::formatUtcIso(time); }

std::optional<SessionTime> parseIsoDateTime(std::string_view text) { return platform::parseUtcIsoAsWritten(text); }

std::string decimalText(const BigInt& value) { return value.str(); }

bool jsonTextNestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

bool jsonNestsDeeperThan(const Json& value, std::size_t limit) {
    if (!value.is_structured()) return false;
    if (limit == 0) return true;
    for (const auto& element : value) {
        if (jsonNestsDeeperThan(element, limit - 1)) return true;
    }
    return false;
}

}  // namespace nuv::workspace
