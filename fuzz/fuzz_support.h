#pragma once
// What the fuzz targets share: a fault aborts (libFuzzer keeps the input), and
// a reader's own refusal (any nuv::Error) is an answer, not a fault.

#include "base/errors.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::fuzz {

[[noreturn]] inline void fault() { std::abort(); }

// The reader's value, or nothing when it refused with one of the program's
// own errors; any other exception escapes (and fails the run).
template <class F>
auto attempt(F&& f) -> std::optional<decltype(f())> {
    try {
        return f();
    } catch (const nuv::Error&) {
        return std::nullopt;
    }
}

// A reader and its writer on arbitrary text: the reader refuses the text with
// its own error, or what it read is written without failing, as a text that
// reads back to the same value and is written again to the same text.
template <class Read, class Write>
void readsBackUnchanged(std::string_view text, Read read, Write write) {
    const auto value = attempt([&] { return read(text); });
    if (!value) return;
    std::string written;
    try {
        written = write(*value);
    } catch (...) {
        fault();  // what was read can be written
    }
    const auto again = attempt([&] { return read(std::string_view(written)); });
    if (!again || *again != *value) fault();
    if (write(*again) != written) fault();
}

}  // namespace nuv::fuzz
