/*
 * Turns integers, optional booleans, lengths and byte lists into SCALE bytes and back. The integer
 * encoders check the range first and then call shared helpers, so a refused value leaves the
 * output untouched. Fixed-width numbers are plain little-endian, while compact ones keep a mode in
 * the low two bits of the first byte. The compact writer, sizers and reader must agree on the
 * limits 2^6, 2^14 and 2^30. Byte lists are prefixed by a length, itself a compact integer capped
 * at 32 bits.
 */
#include "scale/primitives.h"

#include "base/errors.h"

#include <iterator>
#include <limits>
#include <string>

namespace nuv::scale {

namespace {

std::string compactName(unsigned bits) {
    return "Compact<u" + std::to_string(bits) + ">";
}

// Number of bytes in the minimal little-endian form of a positive value.
std::size_t byteLength(const BigInt& value) {
    // msb is the zero-based index of the top bit: 255 gives 7 and one byte, 256 gives 8 and two.
    return boost::multiprecision::msb(value) / 8 + 1;
}

// The value must already fit the width, because the resize would silently cut the high bytes off a
// larger one.
void writeBigLittleEndian(const BigInt& value, std::size_t width, Output& out) {
    Bytes bytes;
    bytes.reserve(width);
    boost::multiprecision::export_bits(value, std::back_inserter(bytes), 8, false);
    bytes.resize(width, 0);  // export_bits gives the minimal form; pad the high end
    out.write(bytes);
}

BigInt readBigLittleEndian(Input& in, std::size_t width) {
    ByteView bytes = in.read(width);
    BigInt value;
    boost::multiprecision::import_bits(value, bytes.begin(), bytes.end(), 8, false);
    return value;
}

void refuseOutOfRange(const BigInt& value, unsigned bits, const std::string& type) {
    if (!fitsUnsigned(value, bits)) {
        throw ArgumentError("Value " + value.str() + " is out of range for " + type);
    }
}

[[noreturn]] void nonCanonical(unsigned bits) {
    throw FormatError("Out of range decoding " + compactName(bits) +
                      ": the value is not in its shortest form");
}

// Must branch as writeCompact does, since sizeHint promises the exact count. 2^30 takes four value
// bytes, so 5 in all.
std::size_t compactLength(const BigInt& value) {
    if (value < 64) return 1;
    if (value < (1 << 14)) return 2;
    if (value < (1 << 30)) return 4;
    return 1 + byteLength(value);
}

// Callers must rule out negative values first; they would slip through the test against 2^30.
void writeCompact(const BigInt& value, Output& out) {
    if (value < (1u << 30)) {
        const auto small = static_cast<std::uint32_t>(value);
        if (small < 64) {
            out.pushByte(static_cast<std::uint8_t>(small << 2));
        } else if (small < (1u << 14)) {
            // Mode 1: 100 becomes 401, or 0x0191, written as 91 01.
            detail::writeLittleEndian((small << 2) | 1u, 2, out);
        } else {
            detail::writeLittleEndian((small << 2) | 2u, 4, out);
        }
        return;
    }
    const std::size_t n = byteLength(value);
    // The upper six bits hold the byte count less 4; n is at least 4 because the value is 2^30 or
    // more. 2^32 takes 5 bytes and gets prefix 7, a 16-byte value gets 51.
    out.pushByte(static_cast<std::uint8_t>(((n - 4) << 2) | 3u));
    writeBigLittleEndian(value, n, out);
}

// Reads one compact integer of at most `bits` bits, refusing non-canonical forms.
BigInt readCompact(Input& in, unsigned bits) {
    // Consumed before the checks, so a later throw leaves the position behind this byte.
    const std::uint8_t first = in.readByte();
    switch (first & 3u) {
        case 0:
            return first >> 2;
        case 1: {
            // 91 01 gives 401 >> 2 = 100. 05 00 gives 1, which fits the one-byte form and is
            // refused.
            const std::uint32_t value = (first | (std::uint32_t{in.readByte()} << 8)) >> 2;
            if (value < 64) nonCanonical(bits);
            return value;
        }
        case 2: {
            ByteView rest = in.read(3);
            const std::uint32_t raw = first | (std::uint32_t{rest[0]} << 8) |
                                      (std::uint32_t{rest[1]} << 16) | (std::uint32_t{rest[2]} << 24);
            const std::uint32_t value = raw >> 2;
            if (value < (1u << 14)) nonCanonical(bits);
            return value;
        }
        default: {
            const std::size_t n = (first >> 2) + 4u;
            // The prefix can announce up to 67 bytes. This bound also keeps the result below
            // 2^bits: with 32 bits only n = 4 passes, with 128 bits up to 16.
            if (n > bits / 8) {
                throw FormatError("Out of range decoding " + compactName(bits) + ": " +
                                  std::to_string(n) + " bytes do not fit");
            }
            BigInt value = readBigLittleEndian(in, n);
            // Four bytes are the big form only from 2^30 on; longer forms need
            // their top byte.
            // A zero top part has no bit to measure (msb throws on 0).
            if (n == 4 ? value < (1u << 30) : value == 0 || byteLength(value) != n) nonCanonical(bits);
            return value;
        }
    }
}

}  // namespace

namespace detail {

// Width must be at most 8, as a shift by 64 or more is undefined. Bytes of the value beyond the
// width are dropped.
void writeLittleEndian(std::uint64_t value, std::size_t width, Output& out) {
    for (std::size_t i = 0; i < width; ++i) {
        out.pushByte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::uint64_t readLittleEndian(Input& in, std::size_t width) {
    ByteView bytes = in.read(width);
    std::uint64_t value = 0;
    // Widening comes before the shift, because a bare byte is promoted to int, too narrow for
    // shifts of 32 and more.
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

void throwFixedLength(std::size_t actual, std::size_t expected) {
    throw ArgumentError("Expected a list of " + std::to_string(expected) + " bytes, got " +
                        std::to_string(actual));
}

}  // namespace detail

template <unsigned Bits>
BigInt BigUintCodec<Bits>::decode(Input& in) {
    // No range check is needed: any Bits / 8 bytes form a value below 2^Bits.
    if constexpr (Bits == 64) {
        return BigInt(detail::readLittleEndian(in, 8));
    } else {
        return readBigLittleEndian(in, Bits / 8);
    }
}

template <unsigned Bits>
void BigUintCodec<Bits>::encodeTo(const BigInt& value, Output& out) {
    // Must come first: the cast and writeBigLittleEndian both rely on a value that fits Bits.
    refuseOutOfRange(value, Bits, "u" + std::to_string(Bits));
    if constexpr (Bits == 64) {
        detail::writeLittleEndian(static_cast<std::uint64_t>(value), 8, out);
    } else {
        writeBigLittleEndian(value, Bits / 8, out);
    }
}

// The member bodies are visible only in this file, so these lines emit them for the widths the
// header allows.
template struct BigUintCodec<64>;
template struct BigUintCodec<128>;

template <unsigned Bits>
BigInt CompactCodec<Bits>::decode(Input& in) {
    return readCompact(in, Bits);
}

template <unsigned Bits>
void CompactCodec<Bits>::encodeTo(const BigInt& value, Output& out) {
    refuseOutOfRange(value, Bits, compactName(Bits));
    writeCompact(value, out);
}

template <unsigned Bits>
std::size_t CompactCodec<Bits>::sizeHint(const BigInt& value) {
    refuseOutOfRange(value, Bits, compactName(Bits));
    return compactLength(value);
}

template struct CompactCodec<32>;
template struct CompactCodec<64>;
template struct CompactCodec<128>;

// The count is not compared with the bytes left; the caller has to do that before allocating.
std::size_t decodeLength(Input& in) {
    return static_cast<std::size_t>(readCompact(in, 32));
}

void encodeLength(std::size_t length, Output& out) {
    // writeCompact has no upper limit of its own, so the 32-bit cap is enforced here.
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw ArgumentError("Length " + std::to_string(length) + " is out of range for Compact<u32>");
    }
    writeCompact(BigInt(length), out);
}

std::size_t lengthSize(std::size_t length) {
    if (length < 64) return 1;
    if (length < (1u << 14)) return 2;
    if (length < (1u << 30)) return 4;
    // One prefix byte and four value bytes cover every longer length that encodeLength accepts.
    return 5;
}

OptionBoolCodec::Value OptionBoolCodec::decode(Input& in) {
    const std::uint8_t tag = in.readByte();
    // Strict, unlike BoolCodec: 3 and above throw instead of counting as true.
    switch (tag) {
        case 0: return std::nullopt;
        case 1: return true;
        case 2: return false;
        default: throw FormatError("Invalid OptionBool byte " + std::to_string(tag));
    }
}

void OptionBoolCodec::encodeTo(const Value& value, Output& out) {
    // Emptiness is tested first, since reading an empty optional is undefined.
    out.pushByte(!value ? 0 : (*value ? 1 : 2));
}

BytesCodec::Value BytesCodec::decode(Input& in) {
    const std::size_t length = decodeLength(in);
    ByteView bytes = in.read(length);  // checks the length against what is left
    return Value(bytes.begin(), bytes.end());
}

void BytesCodec::encodeTo(const Value& value, Output& out) {
    // The length is written before the content, so if appending the bytes throws, for instance
    // when memory runs out, the prefix has to be rolled back.
    writeAtomically(out, [&](Output& o) {
        encodeLength(value.size(), o);
        o.write(value);
    });
}

}  // namespace nuv::scale
