#pragma once

// Codecs of the SCALE primitives. Every codec is a stateless class with static
// members:
//   using Value = ...;                                the C++ type it reads and writes
//   static Value decode(Input&);                      reads one value at the position
//   static void encodeTo(const Value&, Output&);      appends it; on failure writes nothing
//   static std::size_t sizeHint(const Value&);        the exact count encodeTo writes
//   static JsonValue toJson(const Value&);            its JSON form
//   static std::size_t hash(const Value&);            consistent with Value's ==
//   static constexpr std::size_t minSize();           fewest bytes any value takes

#include "base/bytes.h"
#include "scale/bigint.h"
#include "scale/hash.h"
#include "scale/input.h"
#include "scale/json_value.h"
#include "scale/output.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace nuv::scale {

namespace detail {
void writeLittleEndian(std::uint64_t value, std::size_t width, Output& out);
std::uint64_t readLittleEndian(Input& in, std::size_t width);
}  // namespace detail

// u8, u16, u32: held as unsigned integers, JSON integers.
template <class T>
struct FixedIntCodec {
    using Value = T;
    static Value decode(Input& in) { return static_cast<T>(detail::readLittleEndian(in, sizeof(T))); }
    static void encodeTo(const Value& value, Output& out) {
        detail::writeLittleEndian(value, sizeof(T), out);
    }
    static std::size_t sizeHint(const Value&) { return sizeof(T); }
    static JsonValue toJson(const Value& value) { return JsonValue(value); }
    static std::size_t hash(const Value& value) { return std::hash<T>{}(value); }
    static constexpr std::size_t minSize() { return sizeof(T); }
};

using U8Codec = FixedIntCodec<std::uint8_t>;
using U16Codec = FixedIntCodec<std::uint16_t>;
using U32Codec = FixedIntCodec<std::uint32_t>;

// u64 and u128: held as big integers. Encoding refuses a value below 0 or at or
// above 2^Bits with ArgumentError, before anything is written.
template <unsigned Bits>
struct BigUintCodec {
    static_assert(Bits == 64 || Bits == 128);
    using Value = BigInt;
    static Value decode(Input& in);
    static void encodeTo(const Value& value, Output& out);
    static std::size_t sizeHint(const Value&) { return Bits / 8; }
    static JsonValue toJson(const Value& value) { return JsonValue(value); }
    static std::size_t hash(const Value& value) { return hashBigInt(value); }
    static constexpr std::size_t minSize() { return Bits / 8; }
};

using U64Codec = BigUintCodec<64>;
using U128Codec = BigUintCodec<128>;

// Compact<u32>, Compact<u64>, Compact<u128>: held as big integers. Encoding and
// sizing refuse a value below 0 or at or above 2^Bits. Decoding accepts only the
// canonical (shortest) form and values below 2^Bits, as the runtime's codec
// does; anything else is a FormatError.
template <unsigned Bits>
struct CompactCodec {
    static_assert(Bits == 32 || Bits == 64 || Bits == 128);
    using Value = BigInt;
    static Value decode(Input& in);
    static void encodeTo(const Value& value, Output& out);
    static std::size_t sizeHint(const Value& value);
    static JsonValue toJson(const Value& value) { return JsonValue(value); }
    static std::size_t hash(const Value& value) { return hashBigInt(value); }
    static constexpr std::size_t minSize() { return 1; }
};

using CompactU32Codec = CompactCodec<32>;
using CompactU64Codec = CompactCodec<64>;
using CompactU128Codec = CompactCodec<128>;

// Lengths and counts: a Compact<u32> read straight into a size.
std::size_t decodeLength(Input& in);
void encodeLength(std::size_t length, Output& out);
std::size_t lengthSize(std::size_t length);

// One byte; any non-zero byte decodes as true, true encodes as 1.
struct BoolCodec {
    using Value = bool;
    static Value decode(Input& in) { return in.readByte() != 0; }
    static void encodeTo(const Value& value, Output& out) { out.pushByte(value ? 1 : 0); }
    static std::size_t sizeHint(const Value&) { return 1; }
    static JsonValue toJson(const Value& value) { return JsonValue(value); }
    static std::size_t hash(const Value& value) { return std::hash<bool>{}(value); }
    static constexpr std::size_t minSize() { return 1; }
};

// The one-byte optional boolean (0 none, 1 true, 2 false); a type of its own,
// unlike Option<bool>.
struct OptionBoolCodec {
    using Value = std::optional<bool>;
    static Value decode(Input& in);
    static void encodeTo(const Value& value, Output& out);
    static std::size_t sizeHint(const Value&) { return 1; }
    static JsonValue toJson(const Value& value) {
        return value ? JsonValue(*value) : JsonValue(nullptr);
    }
    static std::size_t hash(const Value& value) { return value ? (*value ? 1 : 2) : 0; }
    static constexpr std::size_t minSize() { return 1; }
};

// [u8; N]: held as a byte list that must hold exactly N bytes; no prefix.
// Encoding a list of another length throws ArgumentError and writes nothing.
template <std::size_t N>
struct FixedBytesCodec {
    using Value = Bytes;
    static Value decode(Input& in) {
        ByteView view = in.read(N);
        return Value(view.begin(), view.end());
    }
    static void encodeTo(const Value& value, Output& out) {
        checkFixedLength(value.size(), N);
        out.write(value);
    }
    static std::size_t sizeHint(const Value&) { return N; }
    static JsonValue toJson(const Value& value) { return JsonValue::bytes(value); }
    static std::size_t hash(const Value& value) { return hashBytes(value); }
    static constexpr std::size_t minSize() { return N; }

private:
    static void checkFixedLength(std::size_t actual, std::size_t expected);
};

namespace detail {
[[noreturn]] void throwFixedLength(std::size_t actual, std::size_t expected);
}

template <std::size_t N>
void FixedBytesCodec<N>::checkFixedLength(std::size_t actual, std::size_t expected) {
    if (actual != expected) detail::throwFixedLength(actual, expected);
}

// Vec<u8>: compact length, then the bytes.
struct BytesCodec {
    using Value = Bytes;
    static Value decode(Input& in);
    static void encodeTo(const Value& value, Output& out);
    static std::size_t sizeHint(const Value& value) { return lengthSize(value.size()) + value.size(); }
    static JsonValue toJson(const Value& value) { return JsonValue::bytes(value); }
    static std::size_t hash(const Value& value) { return hashBytes(value); }
    static constexpr std::size_t minSize() { return 1; }
};

// The unit type (): no bytes, JSON null.
struct Unit {
    bool operator==(const Unit&) const = default;
};

struct UnitCodec {
    using Value = Unit;
    static Value decode(Input&) { return {}; }
    static void encodeTo(const Value&, Output&) {}
    static std::size_t sizeHint(const Value&) { return 0; }
    static JsonValue toJson(const Value&) { return JsonValue(nullptr); }
    static std::size_t hash(const Value&) { return 0; }
    static constexpr std::size_t minSize() { return 0; }
};

}  // namespace nuv::scale
