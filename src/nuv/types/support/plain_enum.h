#pragma once

#include "base/errors.h"
#include "nuv/types/support/failures.h"
#include "nuv/types/support/preprocessor.h"
#include "scale/codec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace nuv::types::support {

template <class E>
struct PlainEnumEntry {
    E value;
    std::string_view identifier;  // the C++ enumerator, lowerCamelCase
    std::string_view jsonName;    // the runtime variant name, PascalCase
};

template <class Entries>
constexpr bool indicesIncrease(const Entries& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (static_cast<unsigned>(entries[i - 1].value) >= static_cast<unsigned>(entries[i].value)) return false;
    }
    return true;
}

}  // namespace nuv::types::support

namespace nuv::types {

// An enumeration declared with NUV_PLAIN_ENUM (found through its namespace).
template <class E>
concept PlainEnum = std::is_enum_v<E> && requires(E e) {
    nuvPlainEnumEntries(e);
    nuvPlainEnumClassName(e);
};

namespace support {

template <PlainEnum E>
inline constexpr auto plainEnumEntries = nuvPlainEnumEntries(E{});

template <PlainEnum E>
constexpr const PlainEnumEntry<E>* findEntry(E value) {
    const auto& entries = plainEnumEntries<E>;
    const auto raw = static_cast<std::size_t>(value);
    if (raw < entries.size() && entries[raw].value == value) return &entries[raw];
    for (const auto& entry : entries) {
        if (entry.value == value) return &entry;
    }
    return nullptr;
}

template <PlainEnum E>
const PlainEnumEntry<E>& entryOf(E value) {
    if (const auto* entry = findEntry(value)) return *entry;
    throw ArgumentError(std::string(nuvPlainEnumClassName(E{})) + ": no value with index " +
                        std::to_string(static_cast<unsigned>(value)));
}

}  // namespace support

// The type's name, e.g. "DispatchClass".
template <PlainEnum E>
constexpr std::string_view enumClassName() {
    return nuvPlainEnumClassName(E{});
}

// All values in index order.
template <PlainEnum E>
constexpr auto values() {
    constexpr const auto& entries = support::plainEnumEntries<E>;
    std::array<E, entries.size()> out{};
    for (std::size_t i = 0; i < entries.size(); ++i) out[i] = entries[i].value;
    return out;
}

// The runtime variant name, e.g. "Normal".
template <PlainEnum E>
std::string_view jsonName(E value) {
    return support::entryOf(value).jsonName;
}

// The enumerator's name, e.g. "normal".
template <PlainEnum E>
std::string_view identifier(E value) {
    return support::entryOf(value).identifier;
}

// The one-byte runtime index.
template <PlainEnum E>
constexpr std::uint8_t codecIndex(E value) {
    return static_cast<std::uint8_t>(value);
}

// "<Type>.<identifier>", e.g. "DispatchClass.normal".
template <PlainEnum E>
std::string textForm(E value) {
    // Appended piece by piece: g++ 12 misreads the chain of temporaries of
    // `a + "." + b` as an out-of-bounds copy (-Warray-bounds) when the
    // standard headers come precompiled.
    std::string text(enumClassName<E>());
    text += '.';
    text += identifier(value);
    return text;
}

template <PlainEnum E>
constexpr std::optional<E> fromCodecIndex(std::uint8_t index) {
    if (const auto* entry = support::findEntry(static_cast<E>(index))) return entry->value;
    return std::nullopt;
}

template <PlainEnum E>
scale::JsonValue toJson(E value) {
    return scale::JsonValue(jsonName(value));
}

namespace support {

// The codec of a plain enum: one byte, the value's codecIndex.
template <PlainEnum E>
struct PlainEnumCodec {
    using Value = E;
    static E decode(scale::Input& in) {
        const std::uint8_t index = in.readByte();
        if (auto value = fromCodecIndex<E>(index)) return *value;
        throwInvalidVariantIndex(enumClassName<E>(), index);
    }
    static void encodeTo(const E& value, scale::Output& out) { out.pushByte(codecIndex(entryOf(value).value)); }
    static std::size_t sizeHint(const E&) { return 1; }
    static scale::JsonValue toJson(const E& value) { return ::nuv::types::toJson(value); }
    static std::size_t hash(const E& value) { return std::hash<unsigned>{}(static_cast<unsigned>(value)); }
    static constexpr std::size_t minSize() { return 1; }
};

}  // namespace support
}  // namespace nuv::types

// Declares `enum class T : std::uint8_t` with one (identifier, index, "JsonName")
// entry per runtime variant, in index order:
//   NUV_PLAIN_ENUM(DispatchClass,
//       (normal, 0, "Normal"),
//       (operational, 1, "Operational"),
//       (mandatory, 2, "Mandatory"));
//   using DispatchClassCodec = support::PlainEnumCodec<DispatchClass>;
// Header only; no .cpp needed.
#define NUV_PLAIN_ENUM(T, ...)                                                                  \
    enum class T : ::std::uint8_t { NUV_FOR_EACH(NUV_PP_ENUMERATOR_, __VA_ARGS__) };            \
    [[maybe_unused]] constexpr auto nuvPlainEnumEntries(T) {                                    \
        using Self = T;                                                                         \
        return ::std::to_array<::nuv::types::support::PlainEnumEntry<T>>(                       \
            {NUV_FOR_EACH(NUV_PP_ENUM_ENTRY_, __VA_ARGS__)});                                   \
    }                                                                                           \
    [[maybe_unused]] constexpr ::std::string_view nuvPlainEnumClassName(T) { return #T; }       \
    static_assert(::nuv::types::support::indicesIncrease(nuvPlainEnumEntries(T{})),             \
                  #T ": entries must be in increasing index order")

#define NUV_PP_ENUMERATOR_(entry) NUV_PP_ENUMERATOR_I_ entry
#define NUV_PP_ENUMERATOR_I_(id, index, json) id = index,
#define NUV_PP_ENUM_ENTRY_(entry) NUV_PP_ENUM_ENTRY_I_ entry
#define NUV_PP_ENUM_ENTRY_I_(id, index, json) {Self::id, #id, json},
