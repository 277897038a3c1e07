#pragma once

// Definitions of the record and data-enum codecs. Include this only in a
// type's .cpp, and there write NUV_DEFINE_RECORD(...) / NUV_DEFINE_DATA_ENUM(...)
// at global scope with the type's fully qualified name. Everyone else sees only
// the declarations and links to that one instantiation, which keeps the heavy
// template work out of every other translation unit.

#include "nuv/types/support/data_enum.h"
#include "nuv/types/support/failures.h"
#include "nuv/types/support/record.h"

#include <array>
#include <string>

namespace nuv::types::support {

template <class T, class Fields>
void decodeFields(T& value, const Fields& fields, scale::Input& in) {
    // The comma fold runs left to right: fields decode in declaration order.
    std::apply(
        [&](const auto&... f) {
            ((value.*(f.member) = std::remove_cvref_t<decltype(f)>::Codec::decode(in)), ...);
        },
        fields);
}

template <class T, class Fields>
void encodeFields(const T& value, const Fields& fields, scale::Output& out) {
    std::apply(
        [&](const auto&... f) { (std::remove_cvref_t<decltype(f)>::Codec::encodeTo(value.*(f.member), out), ...); },
        fields);
}

template <class T, class Fields>
std::size_t fieldsSizeHint(const T& value, const Fields& fields) {
    return std::apply(
        [&](const auto&... f) {
            return (std::size_t{0} + ... + std::remove_cvref_t<decltype(f)>::Codec::sizeHint(value.*(f.member)));
        },
        fields);
}

template <class T, class Fields>
scale::JsonValue fieldsObject(const T& value, const Fields& fields) {
    scale::JsonValue::Object object;
    object.reserve(std::tuple_size_v<Fields>);
    std::apply(
        [&](const auto&... f) {
            (object.emplace_back(std::string(f.key), std::remove_cvref_t<decltype(f)>::Codec::toJson(value.*(f.member))),
             ...);
        },
        fields);
    return object;
}

template <class T, class Fields>
std::size_t fieldsHash(const T& value, const Fields& fields) {
    return std::apply(
        [&](const auto&... f) {
            std::size_t seed = 0;
            ((seed = scale::hashCombine(seed, std::remove_cvref_t<decltype(f)>::Codec::hash(value.*(f.member)))), ...);
            return seed;
        },
        fields);
}

template <class Fields>
constexpr bool anyUnnamed() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return (std::tuple_element_t<I, Fields>::unnamed || ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

// Records.

template <class T>
T RecordCodec<T>::decode(scale::Input& in) {
    static_assert(!anyUnnamed<decltype(T::codecFields())>(), "records have named fields only");
    T value{};
    decodeFields(value, T::codecFields(), in);
    return value;
}

template <class T>
void RecordCodec<T>::encodeTo(const T& value, scale::Output& out) {
    scale::writeAtomically(out, [&](scale::Output& o) { encodeFields(value, T::codecFields(), o); });
}

template <class T>
std::size_t RecordCodec<T>::sizeHint(const T& value) {
    return fieldsSizeHint(value, T::codecFields());
}

template <class T>
scale::JsonValue RecordCodec<T>::toJson(const T& value) {
    return fieldsObject(value, T::codecFields());
}

template <class T>
std::size_t RecordCodec<T>::hash(const T& value) {
    return fieldsHash(value, T::codecFields());
}

// Data enums.

template <class E, std::size_t I>
using AlternativeAt = std::variant_alternative_t<I, typename E::Variant>;

template <class E>
constexpr std::size_t alternativeCount = std::variant_size_v<typename E::Variant>;

template <class E>
constexpr bool variantIndicesUnique() {
    std::array<bool, 256> seen{};
    bool unique = true;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((unique = unique && !seen[AlternativeAt<E, I>::variantIndex], seen[AlternativeAt<E, I>::variantIndex] = true),
         ...);
    }(std::make_index_sequence<alternativeCount<E>>{});
    return unique;
}

template <class E>
constexpr bool anyPlaceholder() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return (AlternativeAt<E, I>::placeholder || ...);
    }(std::make_index_sequence<alternativeCount<E>>{});
}

template <class V>
constexpr void checkVariantFields() {
    using Fields = decltype(V::codecFields());
    static_assert(!anyUnnamed<Fields>() || std::tuple_size_v<Fields> == 1,
                  "an unnamed field (NUV_VALUE) must be the variant's only field");
}

template <class E, class V>
E decodeVariant(scale::Input& in) {
    checkVariantFields<V>();
    V variant{};
    decodeFields(variant, V::codecFields(), in);
    return E(std::move(variant));
}

template <class E>
using VariantDecoder = E (*)(scale::Input&);

template <class E>
constexpr std::array<VariantDecoder<E>, 256> decodeTable() {
    std::array<VariantDecoder<E>, 256> table{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((table[AlternativeAt<E, I>::variantIndex] = &decodeVariant<E, AlternativeAt<E, I>>), ...);
    }(std::make_index_sequence<alternativeCount<E>>{});
    return table;
}

template <class E, class V>
std::string variantTextForm() {
    return std::string(E::className) + "." + std::string(V::className);
}

// Calls f with the variant held; a value that holds none (a std::variant left
// valueless by a failed assignment) fails as unsupported.
template <class E, class F>
decltype(auto) visitVariant(const E& value, F&& f) {
    if (value.value.valueless_by_exception()) {
        throwUnsupported(E::className, std::string(E::className) + ".valueless", E::className);
    }
    return std::visit(std::forward<F>(f), value.value);
}

template <class E, class V>
void refusePlaceholder() {
    if constexpr (V::placeholder) {
        throwUnsupported(E::className, variantTextForm<E, V>(), V::className);
    }
}

template <class E>
E DataEnumCodec<E>::decode(scale::Input& in)
    requires E::decodable
{
    static_assert(variantIndicesUnique<E>(), "two variants share an index");
    static_assert(!anyPlaceholder<E>(), "a decodable enum cannot hold placeholder variants");
    static constexpr auto table = decodeTable<E>();
    const std::uint8_t index = in.readByte();
    if (const auto decoder = table[index]) return decoder(in);
    throwInvalidVariantIndex(E::className, index);
}

template <class E>
void DataEnumCodec<E>::encodeTo(const E& value, scale::Output& out) {
    static_assert(variantIndicesUnique<E>(), "two variants share an index");
    visitVariant(value, [&](const auto& variant) {
        using V = std::remove_cvref_t<decltype(variant)>;
        checkVariantFields<V>();
        refusePlaceholder<E, V>();
        scale::writeAtomically(out, [&](scale::Output& o) {
            o.pushByte(V::variantIndex);
            encodeFields(variant, V::codecFields(), o);
        });
    });
}

template <class E>
std::size_t DataEnumCodec<E>::sizeHint(const E& value) {
    return visitVariant(value, [](const auto& variant) -> std::size_t {
        using V = std::remove_cvref_t<decltype(variant)>;
        refusePlaceholder<E, V>();
        return 1 + fieldsSizeHint(variant, V::codecFields());
    });
}

template <class E>
scale::JsonValue DataEnumCodec<E>::toJson(const E& value) {
    return visitVariant(value, [](const auto& variant) -> scale::JsonValue {
        using V = std::remove_cvref_t<decltype(variant)>;
        using Fields = decltype(V::codecFields());
        std::string key(V::variantName);
        if constexpr (std::tuple_size_v<Fields> == 0) {
            return scale::JsonValue::single(std::move(key), nullptr);
        } else if constexpr (anyUnnamed<Fields>()) {
            using C = typename std::tuple_element_t<0, Fields>::Codec;
            return scale::JsonValue::single(std::move(key), C::toJson(variant.value));
        } else {
            return scale::JsonValue::single(std::move(key), fieldsObject(variant, V::codecFields()));
        }
    });
}

template <class E>
std::size_t DataEnumCodec<E>::hash(const E& value) {
    return visitVariant(value, [](const auto& variant) -> std::size_t {
        using V = std::remove_cvref_t<decltype(variant)>;
        using Fields = decltype(V::codecFields());
        if constexpr (std::tuple_size_v<Fields> == 0) {
            return scale::hashString(V::className);
        } else if constexpr (std::tuple_size_v<Fields> == 1) {
            using C = typename std::tuple_element_t<0, Fields>::Codec;
            return C::hash(variant.*(std::get<0>(V::codecFields()).member));
        } else {
            return fieldsHash(variant, V::codecFields());
        }
    });
}

template <class E>
std::string_view DataEnumCodec<E>::variantName(const E& value) {
    if (value.value.valueless_by_exception()) return {};
    return std::visit([](const auto& variant) { return std::remove_cvref_t<decltype(variant)>::variantName; },
                      value.value);
}

}  // namespace nuv::types::support

#define NUV_DEFINE_RECORD(T)                                                                          \
    template struct ::nuv::types::support::RecordCodec<T>;                                            \
    ::nuv::scale::JsonValue T::toJson() const { return ::nuv::types::support::RecordCodec<T>::toJson(*this); } \
    ::std::size_t T::hash() const { return ::nuv::types::support::RecordCodec<T>::hash(*this); }      \
    ::nuv::Bytes T::encode() const { return ::nuv::scale::encode<::nuv::types::support::RecordCodec<T>>(*this); } \
    static_assert(true)

#define NUV_DEFINE_DATA_ENUM(T)                                                                       \
    template struct ::nuv::types::support::DataEnumCodec<T>;                                          \
    ::std::string_view T::variantName() const { return Codec::variantName(*this); }                   \
    ::std::size_t T::sizeHint() const { return Codec::sizeHint(*this); }                              \
    void T::encodeTo(::nuv::scale::Output& out) const { Codec::encodeTo(*this, out); }                \
    ::nuv::Bytes T::encode() const { return ::nuv::scale::encode<Codec>(*this); }                     \
    ::nuv::scale::JsonValue T::toJson() const { return Codec::toJson(*this); }                        \
    ::std::size_t T::hash() const { return Codec::hash(*this); }                                      \
    static_assert(true)
