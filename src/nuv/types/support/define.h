/*
 * Turns each type's compile-time field list into constant tables of function pointers, then
 * implements the record and data-enum codecs as thin typed wrappers that hand those tables to
 * untyped helpers. A field list becomes an array of ErasedField rows; a data enum adds one
 * VariantInfo per alternative, picked by position when writing and by index byte when reading. The
 * helpers see only void pointers, so a table must travel with a pointer to the type it was built
 * from. The macros at the end instantiate a codec and define the members that forward to it.
 */
#pragma once

// Definitions of the record and data-enum codecs. Include this only in a
// type's .cpp, and there write NUV_DEFINE_RECORD(...) / NUV_DEFINE_DATA_ENUM(...)
// at global scope with the type's fully qualified name. Everyone else sees only
// the declarations and links to that one instantiation.

#include "nuv/types/support/data_enum.h"
#include "nuv/types/support/erased.h"
#include "nuv/types/support/failures.h"
#include "nuv/types/support/record.h"
#include "nuv/types/support/shape.h"

#include <array>
#include <string>

namespace nuv::types::support {

// The operations of one codec over untyped members, made once per codec.
template <class C>
struct ErasedCodec {
    using V = typename C::Value;
    // Assigns to the member instead of constructing it, so m must already point to a live V.
    static void decode(void* m, scale::Input& in) { *static_cast<V*>(m) = C::decode(in); }
    static void encodeTo(const void* m, scale::Output& out) { C::encodeTo(*static_cast<const V*>(m), out); }
    static std::size_t sizeHint(const void* m) { return C::sizeHint(*static_cast<const V*>(m)); }
    static scale::JsonValue toJson(const void* m) { return C::toJson(*static_cast<const V*>(m)); }
    static std::size_t hash(const void* m) { return C::hash(*static_cast<const V*>(m)); }

    // Naming decode only inside the if constexpr branch keeps its body from being instantiated for
    // a codec that cannot decode, so a type with such a field still gets a complete table.
    static constexpr auto decoder() {
        if constexpr (scale::Decoder<C>) {
            return &decode;
        } else {
            return static_cast<void (*)(void*, scale::Input&)>(nullptr);
        }
    }

    // The initialisers follow the member order of FieldOps. sizeHint and hash have the same
    // signature, so swapping them would still compile.
    static constexpr FieldOps ops{decoder(), &encodeTo, &sizeHint, &toJson, &hash};
};

// Taking the member pointer as a template argument gives each field plain functions that need no
// stored state. The void pointer must be the address of the Owner object itself, because a cast
// from void* makes no base-class adjustment.
template <auto Ptr>
struct MemberAccess {
    using Owner = typename MemberPointerTraits<decltype(Ptr)>::Owner;
    static void* access(void* owner) { return &(static_cast<Owner*>(owner)->*Ptr); }
    static const void* constAccess(const void* owner) { return &(static_cast<const Owner*>(owner)->*Ptr); }
};

template <class F>
constexpr ErasedField eraseField(const F& field) {
    return {field.key, F::unnamed, &MemberAccess<F::member>::access, &MemberAccess<F::member>::constAccess,
            &ErasedCodec<typename F::Codec>::ops};
}

// An empty list passes, since a fold over && with no terms is true. A named field followed by an
// unnamed one fails: n is 2, so the second term is false.
template <class Fields>
constexpr bool fieldsWellFormed() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        constexpr std::size_t n = sizeof...(I);
        return ((!std::tuple_element_t<I, Fields>::unnamed || n == 1) && ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

template <class Fields>
constexpr bool fieldsAllNamed() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return (!std::tuple_element_t<I, Fields>::unnamed && ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

// Both checks sit here so that they cover records and variants alike. An empty field list yields a
// zero-length array, which is how a variant without data appears.
template <class T>
constexpr auto makeErasedFields() {
    using Fields = decltype(T::codecFields());
    static_assert(fieldsWellFormed<Fields>(), "an unnamed field (NUV_VALUE) must be the variant's only field");
    static_assert(fieldListMatches<T>(), "the field list must name every data member, in declaration order");
    return std::apply([](const auto&... f) { return std::array<ErasedField, sizeof...(f)>{eraseField(f)...}; },
                      T::codecFields());
}

// One array with static storage per type, so the spans held in VariantInfo stay valid for the
// whole program.
template <class T>
inline constexpr auto erasedFieldsOf = makeErasedFields<T>();

// Records.

template <class T>
T RecordCodec<T>::decode(scale::Input& in) {
    // NUV_DEFINE_RECORD instantiates the whole codec, so checking in this one member is enough.
    // fieldsObject needs a key for each field, which an unnamed one does not have.
    static_assert(fieldsAllNamed<decltype(T::codecFields())>(), "records have named fields only");
    // Value-initialising first gives the field decoders live members to assign to. If one throws,
    // the partly filled value is discarded.
    T value{};
    decodeFields(&value, erasedFieldsOf<T>, in);
    return value;
}

template <class T>
void RecordCodec<T>::encodeTo(const T& value, scale::Output& out) {
    encodeFields(&value, erasedFieldsOf<T>, out);
}

template <class T>
std::size_t RecordCodec<T>::sizeHint(const T& value) {
    return fieldsSizeHint(&value, erasedFieldsOf<T>);
}

template <class T>
scale::JsonValue RecordCodec<T>::toJson(const T& value) {
    return fieldsObject(&value, erasedFieldsOf<T>);
}

template <class T>
std::size_t RecordCodec<T>::hash(const T& value) {
    return fieldsHash(&value, erasedFieldsOf<T>);
}

// Data enums.

template <class E>
struct EnumTables {
    using Variant = typename E::Variant;
    static constexpr std::size_t count = std::variant_size_v<Variant>;
    template <std::size_t I>
    using Alt = std::variant_alternative_t<I, Variant>;

    template <class V>
    static constexpr VariantInfo infoOf() {
        // variantName and className have the same type, so their order matters: the first becomes
        // the JSON key, the second goes into error texts and the hash of a variant without data.
        return {V::variantIndex, V::variantName, V::className, V::placeholder, erasedFieldsOf<V>};
    }

    template <std::size_t I>
    static const void* get(const Variant& v) {
        return std::get_if<I>(&v);
    }

    // Runs after the index byte has been consumed, so the input stands at the variant's first
    // field.
    template <class V>
    static E decodeVariant(scale::Input& in) {
        V variant{};
        decodeFields(&variant, erasedFieldsOf<V>, in);
        return E(std::move(variant));
    }

    // By alternative position.
    static constexpr auto infos = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<VariantInfo, count>{infoOf<Alt<I>>()...};
    }(std::make_index_sequence<count>{});

    // Built in the same alternative order as infos, so one position selects matching entries from
    // both.
    static constexpr auto getters = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<const void* (*)(const Variant&), count>{&get<I>...};
    }(std::make_index_sequence<count>{});

    // A shared index would let the later variant overwrite the earlier one's slot in decoders.
    // With indices 0, 1, 1 the third entry finds seen[1] set and the result is false; gaps are
    // allowed.
    static constexpr bool indicesUnique() {
        std::array<bool, 256> seen{};
        for (const auto& info : infos) {
            if (seen[info.index]) return false;
            seen[info.index] = true;
        }
        return true;
    }

    static constexpr bool anyPlaceholder() {
        for (const auto& info : infos) {
            if (info.placeholder) return true;
        }
        return false;
    }

    // By variant index byte.
    static constexpr auto decoders = []<std::size_t... I>(std::index_sequence<I...>) {
        // Slots start null and stay so for unclaimed bytes. With variants at 0 and 5, byte 3 finds
        // null and decode reports an invalid index.
        std::array<E (*)(scale::Input&), 256> table{};
        ((table[Alt<I>::variantIndex] = &decodeVariant<Alt<I>>), ...);
        return table;
    }(std::make_index_sequence<count>{});

    // A valueless variant has index() equal to variant_npos, far outside the tables, so it must be
    // refused before any lookup.
    static std::size_t active(const E& value) {
        if (value.value.valueless_by_exception()) throwValueless(E::className);
        return value.value.index();
    }
};

template <class E>
E DataEnumCodec<E>::decode(scale::Input& in)
    requires E::decodable
{
    using Tables = EnumTables<E>;
    static_assert(Tables::indicesUnique(), "two variants share an index");
    // Guarded by decodable as well: clang 14 instantiates this member in the
    // explicit instantiation of an encode-only enum despite its constraint.
    static_assert(!E::decodable || !Tables::anyPlaceholder(), "a decodable enum cannot hold placeholder variants");
    const std::uint8_t index = in.readByte();
    // The table spans all 256 byte values, so no range check is needed, and null marks an unknown
    // index.
    if (const auto decoder = Tables::decoders[index]) return decoder(in);
    throwInvalidVariantIndex(E::className, index);
}

template <class E>
void DataEnumCodec<E>::encodeTo(const E& value, scale::Output& out) {
    using Tables = EnumTables<E>;
    // Repeated here because decode is constrained away for an encode-only enum.
    static_assert(Tables::indicesUnique(), "two variants share an index");
    // Throws for a valueless enum before anything is written.
    const std::size_t i = Tables::active(value);
    encodeVariant(E::className, Tables::infos[i], Tables::getters[i](value.value), out);
}

template <class E>
std::size_t DataEnumCodec<E>::sizeHint(const E& value) {
    using Tables = EnumTables<E>;
    const std::size_t i = Tables::active(value);
    return variantSizeHint(E::className, Tables::infos[i], Tables::getters[i](value.value));
}

template <class E>
scale::JsonValue DataEnumCodec<E>::toJson(const E& value) {
    using Tables = EnumTables<E>;
    // Unlike encodeTo and sizeHint, this path and hash accept placeholder variants; only a
    // valueless enum throws.
    const std::size_t i = Tables::active(value);
    return variantJson(Tables::infos[i], Tables::getters[i](value.value));
}

template <class E>
std::size_t DataEnumCodec<E>::hash(const E& value) {
    using Tables = EnumTables<E>;
    const std::size_t i = Tables::active(value);
    return variantHash(Tables::infos[i], Tables::getters[i](value.value));
}

template <class E>
std::string_view DataEnumCodec<E>::variantName(const E& value) {
    // Returns an empty view where the other operations throw through active().
    if (value.value.valueless_by_exception()) return {};
    return EnumTables<E>::infos[value.value.index()].name;
}

}  // namespace nuv::types::support

// The type must already declare toJson, hash and encode, as NUV_RECORD does. The closing
// static_assert(true) takes the semicolon written after the macro call.
#define NUV_DEFINE_RECORD(T)                                                                          \
    template struct ::nuv::types::support::RecordCodec<T>;                                            \
    ::nuv::scale::JsonValue T::toJson() const { return ::nuv::types::support::RecordCodec<T>::toJson(*this); } \
    ::std::size_t T::hash() const { return ::nuv::types::support::RecordCodec<T>::hash(*this); }      \
    ::nuv::Bytes T::encode() const { return ::nuv::scale::encode<::nuv::types::support::RecordCodec<T>>(*this); } \
    static_assert(true)

// NUV_DEFINE_DATA_ENUM(nuv::types::sp_runtime, MultiAddress): the enum's scope
// and its own name apart, which its constructors and destructor need.
#define NUV_DEFINE_DATA_ENUM(SCOPE, NAME) NUV_PP_DEFINE_DATA_ENUM_(SCOPE::NAME, NAME)
#define NUV_PP_DEFINE_DATA_ENUM_(T, NAME)                                                             \
    template struct ::nuv::types::support::DataEnumCodec<T>;                                          \
    T::NAME() = default;                                                                              \
    T::NAME(const NAME&) = default;                                                                   \
    T::NAME(NAME&&) noexcept(::std::is_nothrow_move_constructible_v<Variant>) = default;              \
    T& T::operator=(const NAME&) = default;                                                           \
    T& T::operator=(NAME&&) noexcept(::std::is_nothrow_move_assignable_v<Variant>) = default;         \
    T::~NAME() = default;                                                                             \
    bool T::operator==(const NAME&) const = default;                                                  \
    ::std::string_view T::variantName() const { return Codec::variantName(*this); }                   \
    ::std::size_t T::sizeHint() const { return Codec::sizeHint(*this); }                              \
    void T::encodeTo(::nuv::scale::Output& out) const { Codec::encodeTo(*this, out); }                \
    ::nuv::Bytes T::encode() const { return ::nuv::scale::encode<Codec>(*this); }                     \
    ::nuv::scale::JsonValue T::toJson() const { return Codec::toJson(*this); }                        \
    ::std::size_t T::hash() const { return Codec::hash(*this); }                                      \
    static_assert(true)
