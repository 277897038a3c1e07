#pragma once

#include <string_view>
#include <type_traits>

namespace nuv::types::support {

// One field of a record or data-enum variant: its JSON key, the member it lives
// in and the codec of its SCALE type. An unnamed field is the single value of
// a variant such as MultiAddress::Id.
template <class Owner, class Member, class C, bool Unnamed>
struct Field {
    using Codec = C;
    static constexpr bool unnamed = Unnamed;
    std::string_view key;
    Member Owner::*member;
};

template <class C, class Owner, class Member>
constexpr Field<Owner, Member, C, false> namedField(std::string_view key, Member Owner::*member) {
    static_assert(std::is_same_v<typename C::Value, Member>,
                  "the member's type must be the Value of the codec named for it");
    return {key, member};
}

template <class C, class Owner, class Member>
constexpr Field<Owner, Member, C, true> unnamedField(Member Owner::*member) {
    static_assert(std::is_same_v<typename C::Value, Member>,
                  "the member's type must be the Value of the codec named for it");
    return {{}, member};
}

}  // namespace nuv::types::support

// Field list entries, used inside NUV_RECORD / NUV_VARIANT:
//   NUV_FIELD(member, Codec)            JSON key = the member's name
//   NUV_FIELD_AS(member, "key", Codec)  JSON key given (for keys that are C++ keywords)
//   NUV_VALUE(Codec)                    the single unnamed field, held in member `value`
// The codec may contain commas (template arguments).
#define NUV_FIELD(member, ...) ::nuv::types::support::namedField<__VA_ARGS__>(#member, &Self::member)
#define NUV_FIELD_AS(member, key, ...) ::nuv::types::support::namedField<__VA_ARGS__>(key, &Self::member)
#define NUV_VALUE(...) ::nuv::types::support::unnamedField<__VA_ARGS__>(&Self::value)
