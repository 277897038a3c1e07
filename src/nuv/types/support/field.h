#pragma once

#include <string_view>
#include <type_traits>

namespace nuv::types::support {

template <class P>
struct MemberPointerTraits;
template <class M, class O>
struct MemberPointerTraits<M O::*> {
    using Owner = O;
    using Member = M;
};

// One field of a record or data-enum variant: the member it lives in, the codec
// of its SCALE type and its JSON key. An unnamed field is the single value of
// a variant such as MultiAddress::Id.
template <auto Ptr, class C, bool Unnamed>
struct Field {
    using Codec = C;
    using Owner = typename MemberPointerTraits<decltype(Ptr)>::Owner;
    using Member = typename MemberPointerTraits<decltype(Ptr)>::Member;
    static constexpr auto member = Ptr;
    static constexpr bool unnamed = Unnamed;
    static_assert(std::is_same_v<typename C::Value, Member>,
                  "the member's type must be the Value of the codec named for it");
    std::string_view key;
};

template <auto Ptr, class C>
constexpr Field<Ptr, C, false> namedField(std::string_view key) {
    return {key};
}

template <auto Ptr, class C>
constexpr Field<Ptr, C, true> unnamedField() {
    return {{}};
}

}  // namespace nuv::types::support

// Field list entries, used inside NUV_RECORD / NUV_VARIANT:
//   NUV_FIELD(member, Codec)            JSON key = the member's name
//   NUV_FIELD_AS(member, "key", Codec)  JSON key given (for keys that are C++ keywords)
//   NUV_VALUE(Codec)                    the single unnamed field, held in member `value`
// The codec may contain commas (template arguments).
#define NUV_FIELD(member, ...) ::nuv::types::support::namedField<&Self::member, __VA_ARGS__>(#member)
#define NUV_FIELD_AS(member, key, ...) ::nuv::types::support::namedField<&Self::member, __VA_ARGS__>(key)
#define NUV_VALUE(...) ::nuv::types::support::unnamedField<&Self::value, __VA_ARGS__>()
