#pragma once
// What the fuzz targets share: a fault aborts (libFuzzer keeps the input), and
// a reader's own refusal (any nuv::Error) is an answer, not a fault.

#include "base/errors.h"

#include <cstdlib>
#include <optional>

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

}  // namespace nuv::fuzz
