#pragma once

#include "base/bytes.h"
#include "nuv/types/support/field.h"
#include "scale/codec.h"

#include <cstddef>
#include <string_view>
#include <tuple>

namespace nuv::types::support {

template <class Fields>
constexpr std::size_t fieldsMinSize(const Fields& fields) {
    return std::apply(
        [](const auto&... f) { return (std::size_t{0} + ... + std::remove_cvref_t<decltype(f)>::Codec::minSize()); },
        fields);
}

// The codec of a record type T declared with NUV_RECORD. Its members are
// defined in define.h and instantiated once, in T's .cpp (NUV_DEFINE_RECORD).
template <class T>
struct RecordCodec {
    using Value = T;
    static T decode(scale::Input& in);
    static void encodeTo(const T& value, scale::Output& out);
    static std::size_t sizeHint(const T& value);
    static scale::JsonValue toJson(const T& value);
    static std::size_t hash(const T& value);
    static constexpr std::size_t minSize() { return fieldsMinSize(T::codecFields()); }
};

}  // namespace nuv::types::support

// Inside a record struct, after its members, with one field entry per member in
// the runtime's order:
//   struct Weight {
//       scale::BigInt refTime;
//       scale::BigInt proofSize;
//       NUV_RECORD(Weight,
//           NUV_FIELD(refTime, scale::CompactU64Codec),
//           NUV_FIELD(proofSize, scale::CompactU64Codec));
//   };
//   using WeightCodec = support::RecordCodec<Weight>;
// and NUV_DEFINE_RECORD(nuv::types::sp_weights::Weight) in the .cpp.
#define NUV_RECORD(T, ...)                                         \
    using Codec = ::nuv::types::support::RecordCodec<T>;           \
    static constexpr ::std::string_view className = #T;            \
    template <class Self = T>                                      \
    static constexpr auto codecFields() {                          \
        return ::std::make_tuple(__VA_ARGS__);                     \
    }                                                              \
    ::nuv::scale::JsonValue toJson() const;                        \
    ::std::size_t hash() const;                                    \
    ::nuv::Bytes encode() const;                                   \
    bool operator==(const T&) const = default
