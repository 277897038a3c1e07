#pragma once
// Names of the engine's own enums: the value's name ("submitted") is what JSON
// and screens use; the text form ("TransactionLifecycleState.submitted") is
// what a value prints as. An enum opts in with one specialisation:
//
//   template <> struct EnumNames<DispatchResultStatus> {
//       static constexpr std::string_view className = "DispatchResultStatus";
//       static constexpr std::array<std::string_view, 3> names = {"success", "failure", "unknown"};
//   };
//
// The enumerators must be 0, 1, 2, ... in the order of `names`.

#include "base/errors.h"
#include "base/utf_text.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::predictions {

template <class E>
struct EnumNames;

template <class E>
std::string_view enumName(E value) {
    const auto index = static_cast<std::size_t>(value);
    return index < EnumNames<E>::names.size() ? EnumNames<E>::names[index] : std::string_view("?");
}

template <class E>
std::string enumTextForm(E value) {
    return std::string(EnumNames<E>::className) + "." + std::string(enumName(value));
}

// The value whose name is exactly `name` (case-sensitive), or none.
template <class E>
std::optional<E> enumFromName(std::string_view name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The same, failing with nuv::FormatError "Unknown enum value: <name>", the
// name's invisible characters written out (escapeInvisible): a NUL would
// end the message's text there, and a name that is one character more than
// a valid one must not read as that one.
template <class E>
E enumByName(std::string_view name) {
    if (auto value = enumFromName<E>(name)) return *value;
    throw FormatError("Unknown enum value: " + escapeInvisible(name));
}

}  // namespace nuv::predictions
