/*
 * Composes the printed forms of argument and range errors, and picks by dynamic type which text of
 * a caught exception to show, log or embed. The program's own errors answer through their virtual
 * methods; other exceptions give what(). Small helpers fit text into a larger sentence.
 */
#include "base/errors.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace nuv {

ArgumentError::ArgumentError(std::string name, const std::string& message)
    : Error(message), name_(std::move(name)) {}

ArgumentError::ArgumentError(std::string name, const std::string& message, std::string valueText)
    : Error(message), name_(std::move(name)), valueText_(std::move(valueText)), hasValue_(true) {}

std::string ArgumentError::printed() const {
    if (name_.empty() && !hasValue_) return std::string("Invalid argument(s): ") + what();
    if (!hasValue_) return "Invalid argument(s) (" + name_ + "): " + what();
    // Without this case an empty message would print as "(name): : value".
    if (std::string_view(what()).empty()) return "Invalid argument (" + name_ + "): " + valueText_;
    return "Invalid argument (" + name_ + "): " + what() + ": " + valueText_;
}

std::string RangeError::printed() const {
    if (name().empty() && !hasValue()) return std::string("RangeError: ") + what();
    return "RangeError (" + name() + "): " + what() + ": " + valueText();
}

std::string ArgumentError::quotedValue(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, so bytes of UTF-8 sequences from 0x80 up don't count as control characters
    // and pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string printedText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->printed();
    }
    return error.what();
}

std::string withoutFullStop(std::string_view text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
}

std::string capitalized(std::string text) {
    // Only ASCII a to z change, whatever the locale; a leading multi-byte character stays intact.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = char(text.front() - 'a' + 'A');
    return text;
}

std::string logText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->logged();
    }
    return error.what();
}

std::string errorText(const std::exception& error) {
    // Tested first, since printedText would add the "FormatException: " prefix; the cast also
    // matches derived kinds such as InputExhaustedError.
    if (dynamic_cast<const FormatError*>(&error)) return error.what();
    return printedText(error);
}

}  // namespace nuv
