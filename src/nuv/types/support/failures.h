#pragma once

#include <cstdint>
#include <string_view>

namespace nuv::types::support {

// FormatError "<Class>: Invalid variant index: \"<n>\"".
[[noreturn]] void throwInvalidVariantIndex(std::string_view className, std::uint8_t index);

// ArgumentError "<Class>: Unsupported \"<text form>\" of type \"<value class>\"".
[[noreturn]] void throwUnsupported(std::string_view className, std::string_view textForm,
                                   std::string_view valueClass);

}  // namespace nuv::types::support
