#pragma once

#include "scale/codec.h"

#include <cstddef>

namespace nuv::types {

// A pair of values of any two types; JSON [first, second].
template <class A, class B>
struct Tuple2 {
    A first;
    B second;
    bool operator==(const Tuple2&) const = default;
};

// Built from the two member codecs: the first member, then the second.
template <class CA, class CB>
struct Tuple2Codec {
    using Value = Tuple2<typename CA::Value, typename CB::Value>;

    static Value decode(scale::Input& in) {
        // Braced initialisation evaluates left to right.
        return Value{CA::decode(in), CB::decode(in)};
    }
    static void encodeTo(const Value& value, scale::Output& out) {
        scale::writeAtomically(out, [&](scale::Output& o) {
            CA::encodeTo(value.first, o);
            CB::encodeTo(value.second, o);
        });
    }
    static std::size_t sizeHint(const Value& value) {
        return CA::sizeHint(value.first) + CB::sizeHint(value.second);
    }
    static scale::JsonValue toJson(const Value& value) {
        return scale::JsonValue::List{CA::toJson(value.first), CB::toJson(value.second)};
    }
    static std::size_t hash(const Value& value) {
        return scale::hashCombine(CA::hash(value.first), CB::hash(value.second));
    }
    static constexpr std::size_t minSize() { return CA::minSize() + CB::minSize(); }
};

}  // namespace nuv::types
