/*
 * Builds the error texts shared by the codecs, with a separate exception type for bad input and
 * for unsupported values.
 */
#include "nuv/types/support/failures.h"

#include "base/errors.h"

#include <string>

namespace nuv::types::support {

void throwInvalidVariantIndex(std::string_view className, std::uint8_t index) {
    // to_string takes the byte as a number, so 7 prints as a digit.
    throw FormatError(std::string(className) + ": Invalid variant index: \"" + std::to_string(index) + "\"");
}

void throwUnsupported(std::string_view className, std::string_view textForm, std::string_view valueClass) {
    throw ArgumentError(std::string(className) + ": Unsupported \"" + std::string(textForm) + "\" of type \"" +
                        std::string(valueClass) + "\"");
}

}  // namespace nuv::types::support
