#pragma once

// Codecs built from other codecs: Vec<T>, Option<T>, Result<T, E> and tuples.

#include "base/errors.h"
#include "scale/primitives.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::scale {

// Vec<T>: compact count, then each element. A count that cannot fit in the
// bytes left fails as input exhausted before anything is allocated.
template <class C>
struct VecCodec {
    using Value = std::vector<typename C::Value>;

    static Value decode(Input& in) {
        const std::size_t count = decodeLength(in);
        // Every element takes at least minSize bytes (zero-sized elements are
        // bounded by the bytes left all the same, so a count never drives the
        // allocation beyond the input's size).
        constexpr std::size_t perElement = C::minSize() == 0 ? 1 : C::minSize();
        if (count > in.remaining() / perElement) in.require(count * perElement);
        Value out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) out.push_back(C::decode(in));
        return out;
    }

    static void encodeTo(const Value& value, Output& out) {
        writeAtomically(out, [&](Output& o) {
            encodeLength(value.size(), o);
            for (const auto& item : value) C::encodeTo(item, o);
        });
    }

    static std::size_t sizeHint(const Value& value) {
        std::size_t size = lengthSize(value.size());
        for (const auto& item : value) size += C::sizeHint(item);
        return size;
    }

    static JsonValue toJson(const Value& value) {
        JsonValue::List list;
        list.reserve(value.size());
        for (const auto& item : value) list.push_back(C::toJson(item));
        return list;
    }

    static std::size_t hash(const Value& value) {
        std::size_t seed = value.size();
        for (const auto& item : value) seed = hashCombine(seed, C::hash(item));
        return seed;
    }

    static constexpr std::size_t minSize() { return 1; }
};

// Option<T>: 0 for nothing, 1 and the value; any non-zero tag decodes as present.
template <class C>
struct OptionCodec {
    using Value = std::optional<typename C::Value>;

    static Value decode(Input& in) {
        if (in.readByte() == 0) return std::nullopt;
        return C::decode(in);
    }

    static void encodeTo(const Value& value, Output& out) {
        if (!value) {
            out.pushByte(0);
            return;
        }
        writeAtomically(out, [&](Output& o) {
            o.pushByte(1);
            C::encodeTo(*value, o);
        });
    }

    static std::size_t sizeHint(const Value& value) { return value ? 1 + C::sizeHint(*value) : 1; }

    static JsonValue toJson(const Value& value) { return value ? C::toJson(*value) : JsonValue(nullptr); }

    static std::size_t hash(const Value& value) {
        return value ? hashCombine(1, C::hash(*value)) : 0;
    }

    static constexpr std::size_t minSize() { return 1; }
};

// Success holding a T, or failure holding an E.
template <class T, class E>
class Result {
public:
    // A success holding T{} (records are built field by field from it).
    Result() = default;
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool isOk() const { return value_.index() == 0; }
    // Throw StateError when asked for the side the result does not hold.
    const T& okValue() const {
        if (!isOk()) throw StateError("Result holds a failure");
        return std::get<0>(value_);
    }
    const E& error() const {
        if (isOk()) throw StateError("Result holds a success");
        return std::get<1>(value_);
    }

    bool operator==(const Result&) const = default;

private:
    template <std::size_t I, class V>
    Result(std::in_place_index_t<I> tag, V&& value) : value_(tag, std::forward<V>(value)) {}

    std::variant<T, E> value_;
};

// Result<T, E>: 0 and the success, 1 and the failure; any other tag fails.
// JSON: {"Ok": the success's form} or {"Err": the failure value itself}, held
// so that a consumer can take the typed error back out (JsonValue::held<E>()).
template <class OkC, class ErrC>
struct ResultCodec {
    using Value = Result<typename OkC::Value, typename ErrC::Value>;

    static Value decode(Input& in) {
        const std::uint8_t tag = in.readByte();
        if (tag == 0) return Value::success(OkC::decode(in));
        if (tag == 1) return Value::failure(ErrC::decode(in));
        throw FormatError("Invalid Result tag " + std::to_string(tag));
    }

    static void encodeTo(const Value& value, Output& out) {
        writeAtomically(out, [&](Output& o) {
            if (value.isOk()) {
                o.pushByte(0);
                OkC::encodeTo(value.okValue(), o);
            } else {
                o.pushByte(1);
                ErrC::encodeTo(value.error(), o);
            }
        });
    }

    static std::size_t sizeHint(const Value& value) {
        return 1 + (value.isOk() ? OkC::sizeHint(value.okValue()) : ErrC::sizeHint(value.error()));
    }

    static JsonValue toJson(const Value& value) {
        if (value.isOk()) return JsonValue::single("Ok", OkC::toJson(value.okValue()));
        return JsonValue::single("Err", HeldValue::of<typename ErrC::Value>(value.error(), &ErrC::toJson));
    }

    static std::size_t hash(const Value& value) {
        return value.isOk() ? hashCombine(0, OkC::hash(value.okValue()))
                            : hashCombine(1, ErrC::hash(value.error()));
    }

    static constexpr std::size_t minSize() { return 1; }
};

// (A, B, ...): each member in order, no prefix; JSON a list of the members' forms.
template <class... Cs>
struct TupleCodec {
    using Value = std::tuple<typename Cs::Value...>;

    static Value decode(Input& in) {
        // Braced initialisation evaluates left to right, so members decode in order.
        return Value{Cs::decode(in)...};
    }

    static void encodeTo(const Value& value, Output& out) {
        writeAtomically(out, [&](Output& o) {
            std::apply([&](const auto&... items) { (Cs::encodeTo(items, o), ...); }, value);
        });
    }

    static std::size_t sizeHint(const Value& value) {
        return std::apply([](const auto&... items) { return (std::size_t{0} + ... + Cs::sizeHint(items)); },
                          value);
    }

    static JsonValue toJson(const Value& value) {
        return std::apply([](const auto&... items) { return JsonValue(JsonValue::List{Cs::toJson(items)...}); },
                          value);
    }

    static std::size_t hash(const Value& value) {
        return std::apply(
            [](const auto&... items) {
                std::size_t seed = 0;
                ((seed = hashCombine(seed, Cs::hash(items))), ...);
                return seed;
            },
            value);
    }

    static constexpr std::size_t minSize() { return (std::size_t{0} + ... + Cs::minSize()); }
};

}  // namespace nuv::scale
