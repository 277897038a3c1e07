#pragma once

#include "base/errors.h"

#include <exception>
#include <string>

namespace nuv::workspace::testing {

// The printed form of what f throws (kind prefix and message), or "no failure".
template <class F>
std::string failure(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return nuv::printedText(e);
    }
    return "no failure";
}

}  // namespace nuv::workspace::testing
