/*
 * Answers at compile time whether T::codecFields() describes T's data members. fieldListMatches is
 * the entry point: it passes the tuple type returned by codecFields() to membersMatch, which
 * splits the object into one binding per listed field and lets sameMembers compare the resulting
 * types. The answer travels in the return type, a std::bool_constant, so no object is ever built
 * and nothing runs. There are two ways to fail: a type mismatch gives false, while a list whose
 * nonzero length differs from the number of members does not compile at all.
 */
#pragma once

// Compile-time check that a field list names every data member of its struct,
// in declaration order: structured bindings need exactly one name per member,
// and their types must be the listed members' types in the same order.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace nuv::types::support {

// Fields is a tuple type whose elements each carry a nested type called Member; Members are the
// types found in the struct. Types are compared, not names, and the match is exact: a field
// declared as std::int32_t does not match a std::int64_t member, nor does a const one match a
// non-const one.
template <class Fields, class... Members>
constexpr bool sameMembers() {
    // The lambda exists to turn the index sequence into a pack I, so that each tuple element can
    // be named by its position. It is called on the spot, and since it captures nothing and only
    // reads types, the call is a constant expression.
    return []<std::size_t... I>(std::index_sequence<I...>) {
        // Different lengths can never match, so they are settled here and the comparison below is
        // not instantiated for them.
        if constexpr (sizeof...(I) != sizeof...(Members)) {
            return false;
        } else {
            // Both lists are wrapped in std::tuple so that one is_same compares them whole, order
            // included. For fields with Member types int and bool, the members int, bool give
            // true, and bool, int give false. The tuples are only named, never constructed, so the
            // member types need not be copyable or default constructible.
            return std::is_same_v<std::tuple<typename std::tuple_element_t<I, Fields>::Member...>,
                                  std::tuple<Members...>>;
        }
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

// Only ever named in decltype: instantiating the body runs the checks.
template <class Fields, class T>
auto membersMatch(T& object) {
    // The length of the field list, not of the struct, picks the branch. The struct's own member
    // count is then tested by the binding in that branch.
    constexpr std::size_t n = std::tuple_size_v<Fields>;
    // To raise the limit, add the branches for the new counts and change the 24 here in step with
    // them. With 25 fields this assertion stops the build.
    static_assert(n <= 24, "more fields than the shape check covers; extend support/shape.h");
    // Each branch returns its own bool_constant type, so the deduced return type is only
    // consistent because if constexpr discards every branch but one. A plain if would not compile.
    if constexpr (n == 0) {
        (void)object;
        // A structured binding cannot have zero names, so an empty list is checked differently:
        // is_empty is false as soon as T has a non-static data member that takes up storage, which
        // makes a forgotten list show up as false.
        return std::bool_constant<std::is_empty_v<T>>{};
    } else if constexpr (n == 1) {
        // The binding is by reference, so nothing is copied. The language also requires the
        // members to be accessible from here and to belong all to T or all to one base class;
        // private members, or members split between a base and a derived class, do not compile.
        auto& [m0] = object;
        // For a binding to a data member, decltype gives the member's declared type and not a
        // reference to it, which is what lets it equal the field's Member type. A const T would
        // add const to it.
        return std::bool_constant<sameMembers<Fields, decltype(m0)>()>{};
    } else if constexpr (n == 2) {
        // With two fields listed for a struct of three members, this line is ill-formed and the
        // build stops here instead of yielding false. The error lies inside a function body, so a
        // caller cannot turn it into a false answer with a requires expression or an overload.
        auto& [m0, m1] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1)>()>{};
    } else if constexpr (n == 3) {
        auto& [m0, m1, m2] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2)>()>{};
    } else if constexpr (n == 4) {
        auto& [m0, m1, m2, m3] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3)>()>{};
    } else if constexpr (n == 5) {
        auto& [m0, m1, m2, m3, m4] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4)>()>{};
    } else if constexpr (n == 6) {
        auto& [m0, m1, m2, m3, m4, m5] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5)>()>{};
    } else if constexpr (n == 7) {
        auto& [m0, m1, m2, m3, m4, m5, m6] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6)>()>{};
    } else if constexpr (n == 8) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7)>()>{};
    } else if constexpr (n == 9) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8)>()>{};
    } else if constexpr (n == 10) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9)>()>{};
    } else if constexpr (n == 11) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10)>()>{};
    } else if constexpr (n == 12) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11)>()>{};
    } else if constexpr (n == 13) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12)>()>{};
    } else if constexpr (n == 14) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13)>()>{};
    } else if constexpr (n == 15) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14)>()>{};
    } else if constexpr (n == 16) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15)>()>{};
    } else if constexpr (n == 17) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16)>()>{};
    } else if constexpr (n == 18) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16), decltype(m17)>()>{};
    } else if constexpr (n == 19) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16), decltype(m17), decltype(m18)>()>{};
    } else if constexpr (n == 20) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16), decltype(m17), decltype(m18), decltype(m19)>()>{};
    } else if constexpr (n == 21) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16), decltype(m17), decltype(m18), decltype(m19), decltype(m20)>()>{};
    } else if constexpr (n == 22) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16), decltype(m17), decltype(m18), decltype(m19), decltype(m20), decltype(m21)>()>{};
    } else if constexpr (n == 23) {
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16), decltype(m17), decltype(m18), decltype(m19), decltype(m20), decltype(m21), decltype(m22)>()>{};
    } else if constexpr (n == 24) {
        // The longest case. As in the branches above it, the number of names, the number of
        // decltype arguments and the n being tested must stay equal.
        auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23] = object;
        return std::bool_constant<sameMembers<Fields, decltype(m0), decltype(m1), decltype(m2), decltype(m3), decltype(m4), decltype(m5), decltype(m6), decltype(m7), decltype(m8), decltype(m9), decltype(m10), decltype(m11), decltype(m12), decltype(m13), decltype(m14), decltype(m15), decltype(m16), decltype(m17), decltype(m18), decltype(m19), decltype(m20), decltype(m21), decltype(m22), decltype(m23)>()>{};
    } else {
        // Reached only when n is above 24, where the assertion has already failed; it still gives
        // the function a return type to deduce.
        return std::false_type{};
    }
}

// Suited to a static_assert beside the struct. T must be complete at that point, because the
// binding has to see its members.
template <class T>
constexpr bool fieldListMatches() {
    // Both calls sit in unevaluated operands. codecFields() must be static, as it is named without
    // an object, and must return its tuple by value, since tuple_size is not defined for a
    // reference. declval supplies an lvalue of T without needing a constructor, and the auto
    // return type forces the body of membersMatch to be instantiated.
    return decltype(membersMatch<decltype(T::codecFields())>(std::declval<T&>()))::value;
}

}  // namespace nuv::types::support
