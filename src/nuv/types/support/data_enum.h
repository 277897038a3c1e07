#pragma once

#include "base/bytes.h"
#include "nuv/types/support/field.h"
#include "scale/codec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace nuv::types::support {

template <class V, class Variant>
struct IsAlternative : std::false_type {};
template <class V, class... Ts>
struct IsAlternative<V, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<V, Ts> || ...)> {};

// The codec of a data enum E declared with NUV_DATA_ENUM (or, for calls that are
// only ever encoded, NUV_ENCODE_ONLY_DATA_ENUM, which has no decode). Members
// are defined in define.h and instantiated once, in E's .cpp
// (NUV_DEFINE_DATA_ENUM).
template <class E>
struct DataEnumCodec {
    using Value = E;
    static E decode(scale::Input& in)
        requires E::decodable;
    static void encodeTo(const E& value, scale::Output& out);
    static std::size_t sizeHint(const E& value);
    static scale::JsonValue toJson(const E& value);
    static std::size_t hash(const E& value);
    static std::string_view variantName(const E& value);
    static constexpr std::size_t minSize() { return 1; }
};

}  // namespace nuv::types::support

// Inside each variant struct, after its members. The JSON key is the variant's
// class name (NUV_VARIANT) or given (NUV_VARIANT_AS, for calls' snake_case
// names). Fields as for records; a single unnamed field is NUV_VALUE(Codec) in
// a member named `value`; no fields means a variant without data.
//   struct Id { sp_core::AccountId32 value; NUV_VARIANT(Id, 0, NUV_VALUE(sp_core::AccountId32Codec)); };
//   struct Finalization { NUV_VARIANT(Finalization, 1); };
//   struct TransferAllowDeath {
//       sp_runtime::MultiAddress dest;
//       scale::BigInt value;
//       NUV_VARIANT_AS(TransferAllowDeath, 0, "transfer_allow_death",
//           NUV_FIELD(dest, sp_runtime::MultiAddressCodec),
//           NUV_FIELD(value, scale::CompactU128Codec));
//   };
#define NUV_VARIANT(T, INDEX, ...) NUV_VARIANT_AS(T, INDEX, #T __VA_OPT__(, ) __VA_ARGS__)
#define NUV_VARIANT_AS(T, INDEX, NAME, ...)                              \
    static constexpr ::std::uint8_t variantIndex = INDEX;                \
    static constexpr ::std::string_view variantName = NAME;             \
    static constexpr ::std::string_view className = #T;                 \
    static constexpr bool placeholder = false;                          \
    template <class Self = T>                                           \
    static constexpr auto codecFields() {                               \
        return ::std::make_tuple(__VA_ARGS__);                          \
    }                                                                   \
    bool operator==(const T&) const = default

// A variant that exists by index and name only (its fields are not modelled):
// it renders as {NAME: null}, and encoding or sizing it fails as unsupported.
// Only encode-only enums (calls) may hold one.
#define NUV_PLACEHOLDER_VARIANT(T, INDEX, NAME)                          \
    static constexpr ::std::uint8_t variantIndex = INDEX;                \
    static constexpr ::std::string_view variantName = NAME;             \
    static constexpr ::std::string_view className = #T;                 \
    static constexpr bool placeholder = true;                           \
    static constexpr auto codecFields() { return ::std::make_tuple(); } \
    bool operator==(const T&) const = default

// Inside the enum struct, after the variant structs, listing them (any order;
// the variant indices decide the bytes):
//   NUV_DATA_ENUM(MultiAddress, Id, Index, Raw, Address32, Address20);
//   using MultiAddressCodec = support::DataEnumCodec<MultiAddress>;
// and NUV_DEFINE_DATA_ENUM(nuv::types::sp_runtime, MultiAddress) in the .cpp.
// A value converts implicitly from any of its variants.
#define NUV_DATA_ENUM(T, ...)          \
    NUV_PP_DATA_ENUM_COMMON_(T, __VA_ARGS__); \
    static constexpr bool decodable = true
#define NUV_ENCODE_ONLY_DATA_ENUM(T, ...) \
    NUV_PP_DATA_ENUM_COMMON_(T, __VA_ARGS__); \
    static constexpr bool decodable = false

#define NUV_PP_DATA_ENUM_COMMON_(T, ...)                                                              \
    using Variant = ::std::variant<__VA_ARGS__>;                                                      \
    using Codec = ::nuv::types::support::DataEnumCodec<T>;                                            \
    static constexpr ::std::string_view className = #T;                                               \
    Variant value;                                                                                    \
    /* Out of line (NUV_DEFINE_DATA_ENUM): copying, moving, destroying and   */                        \
    /* comparing the variant are instantiated once, not in every user.       */                        \
    T();                                                                                              \
    T(const T&);                                                                                      \
    T(T&&) noexcept(::std::is_nothrow_move_constructible_v<Variant>);                                 \
    T& operator=(const T&);                                                                           \
    T& operator=(T&&) noexcept(::std::is_nothrow_move_assignable_v<Variant>);                         \
    ~T();                                                                                             \
    template <class V>                                                                                \
        requires ::nuv::types::support::IsAlternative<::std::remove_cvref_t<V>, Variant>::value       \
    T(V&& variant) : value(::std::in_place_type<::std::remove_cvref_t<V>>, ::std::forward<V>(variant)) {} \
    /* The variant when it is a V, else null. */                                                      \
    template <class V>                                                                                \
    const V* as() const {                                                                             \
        return ::std::get_if<V>(&value);                                                              \
    }                                                                                                 \
    template <class V>                                                                                \
    bool is() const {                                                                                 \
        return ::std::holds_alternative<V>(value);                                                    \
    }                                                                                                 \
    /* The JSON key of the variant held. */                                                           \
    ::std::string_view variantName() const;                                                           \
    ::std::size_t sizeHint() const;                                                                   \
    void encodeTo(::nuv::scale::Output& out) const;                                                   \
    ::nuv::Bytes encode() const;                                                                      \
    ::nuv::scale::JsonValue toJson() const;                                                           \
    ::std::size_t hash() const;                                                                       \
    bool operator==(const T&) const
