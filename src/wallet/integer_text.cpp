/*
 * Trims ASCII white space by narrowing the caller's view without copying, then parses what is
 * left; the trimmed view is usable only while the caller's text lives.
 */
#include "wallet/integer_text.h"

#include "base/decimal.h"

namespace nuv::wallet {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string_view trimAscii(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<std::int64_t> parseIntegerText(std::string_view text) { return parseSignedInt64(trimAscii(text)); }

}  // namespace nuv::wallet
