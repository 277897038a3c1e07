#pragma once

// The SCALE codec library: byte input and output, the primitive codecs, the
// composite codecs and the helpers that encode or decode one value.

#include "base/bytes.h"
#include "scale/composites.h"
#include "scale/input.h"
#include "scale/json_value.h"
#include "scale/output.h"
#include "scale/primitives.h"

#include <concepts>
#include <cstddef>

namespace nuv::scale {

template <class C>
concept Decoder = requires(Input& in) {
    { C::decode(in) } -> std::same_as<typename C::Value>;
};

template <class C>
concept Encoder = requires(const typename C::Value& value, Output& out) {
    C::encodeTo(value, out);
    { C::sizeHint(value) } -> std::same_as<std::size_t>;
};

// The value's bytes in a buffer sized once by the size hint. Throws on any
// failure; never returns a partial encoding.
template <Encoder C>
Bytes encode(const typename C::Value& value) {
    Output out(C::sizeHint(value));
    C::encodeTo(value, out);
    return std::move(out).take();
}

// One value read from the start of `bytes`; bytes after it are ignored.
template <Decoder C>
typename C::Value decode(ByteView bytes) {
    Input in(bytes);
    return C::decode(in);
}

}  // namespace nuv::scale
