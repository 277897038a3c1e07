#include "base/errors.h"

namespace nuv {

std::string printedText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->printed();
    }
    return error.what();
}

}  // namespace nuv
