#pragma once

#include "base/bytes.h"
#include "scale/bigint.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::scale {

class JsonValue;

// A value kept in a JSON tree as itself rather than as its JSON form: the
// failure side of a dispatch result holds the error value, which a consumer
// can take back out by type or turn into JSON when it wants text.
class HeldValue {
public:
    template <class T>
    static HeldValue of(T value, JsonValue (*toJson)(const T&));

    // The held value's own JSON form.
    JsonValue toJson() const;

    // The held value when it is a T, else null.
    template <class T>
    const T* get() const;

    const std::type_info& type() const { return model_->type(); }

    // Same held type and equal values.
    bool operator==(const HeldValue& other) const { return model_->equals(*other.model_); }

private:
    struct Model {
        virtual ~Model() = default;
        virtual JsonValue toJson() const = 0;
        virtual bool equals(const Model& other) const = 0;
        virtual const std::type_info& type() const = 0;
    };
    template <class T>
    struct TypedModel;

    explicit HeldValue(std::shared_ptr<const Model> model) : model_(std::move(model)) {}

    std::shared_ptr<const Model> model_;
};

// The JSON value tree of chain types: objects that keep insertion order,
// lists, integers (up to the signed 64-bit range), big integers, booleans,
// strings, nulls, and held values. Integer and big-integer leaves are distinct
// kinds: 5 and BigInt(5) are not equal.
class JsonValue {
public:
    using List = std::vector<JsonValue>;
    using Member = std::pair<std::string, JsonValue>;
    using Object = std::vector<Member>;
    using Storage =
        std::variant<std::nullptr_t, bool, std::int64_t, BigInt, std::string, List, Object, HeldValue>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : storage_(value) {}
    // Any integer type whose whole range fits a signed 64-bit integer; wider
    // unsigned values must be given as BigInt.
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                 std::numeric_limits<I>::max() <= std::numeric_limits<std::int64_t>::max())
    JsonValue(I value) : storage_(static_cast<std::int64_t>(value)) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                 (std::numeric_limits<I>::max() > std::numeric_limits<std::int64_t>::max()))
    JsonValue(I value) = delete;
    JsonValue(BigInt value) : storage_(std::move(value)) {}
    JsonValue(std::string value) : storage_(std::move(value)) {}
    JsonValue(std::string_view value) : storage_(std::string(value)) {}
    JsonValue(const char* value) : storage_(std::string(value)) {}
    JsonValue(List value) : storage_(std::move(value)) {}
    JsonValue(Object value) : storage_(std::move(value)) {}
    JsonValue(HeldValue value) : storage_(std::move(value)) {}

    static JsonValue object(std::initializer_list<Member> members) { return Object(members); }
    static JsonValue list(std::initializer_list<JsonValue> items) { return List(items); }
    // A list of integers 0 to 255, one per byte.
    static JsonValue bytes(ByteView bytes);
    // An object with the single member {key: value}.
    static JsonValue single(std::string key, JsonValue value);

    bool isNull() const { return is<std::nullptr_t>(); }
    bool isBool() const { return is<bool>(); }
    bool isInt() const { return is<std::int64_t>(); }
    bool isBigInt() const { return is<BigInt>(); }
    bool isString() const { return is<std::string>(); }
    bool isList() const { return is<List>(); }
    bool isObject() const { return is<Object>(); }
    bool isHeld() const { return is<HeldValue>(); }

    // Typed access; a value of another kind throws FormatError.
    bool asBool() const;
    std::int64_t asInt() const;
    const BigInt& asBigInt() const;
    const std::string& asString() const;
    const List& asList() const;
    const Object& asObject() const;
    const HeldValue& asHeld() const;

    // The held value when this is a held T, else null.
    template <class T>
    const T* held() const {
        const auto* h = std::get_if<HeldValue>(&storage_);
        return h ? h->get<T>() : nullptr;
    }

    // Object member by key; a missing key or a non-object throws FormatError.
    const JsonValue& at(std::string_view key) const;
    // Object member by key, or null when absent (or not an object).
    const JsonValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // List element; an index past the end throws RangeError.
    const JsonValue& operator[](std::size_t index) const;
    // Number of list elements or object members; 0 for other kinds.
    std::size_t size() const;
    // The only member of a one-member object (an enum value's shape); anything
    // else throws FormatError.
    const Member& onlyMember() const;

    // Appends to a list or an object (which must already be of that kind).
    void push(JsonValue item);
    void add(std::string key, JsonValue value);

    // The same tree with every held value replaced by its JSON form.
    JsonValue expanded() const;

    const Storage& storage() const { return storage_; }

    bool operator==(const JsonValue& other) const = default;

    // For tests and diagnostics only: compact JSON-like text. Big integers are
    // bare digits and held values print as their JSON form, so the text is not
    // a wire format.
    std::string debugText() const;

private:
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(storage_);
    }

    Storage storage_;
};

// For test output.
std::ostream& operator<<(std::ostream& out, const JsonValue& value);

template <class T>
struct HeldValue::TypedModel final : HeldValue::Model {
    TypedModel(T v, JsonValue (*f)(const T&)) : value(std::move(v)), toJsonFn(f) {}
    JsonValue toJson() const override { return toJsonFn(value); }
    bool equals(const Model& other) const override {
        const auto* same = dynamic_cast<const TypedModel*>(&other);
        return same != nullptr && same->value == value;
    }
    const std::type_info& type() const override { return typeid(T); }

    T value;
    JsonValue (*toJsonFn)(const T&);
};

template <class T>
HeldValue HeldValue::of(T value, JsonValue (*toJson)(const T&)) {
    return HeldValue(std::make_shared<const TypedModel<T>>(std::move(value), toJson));
}

template <class T>
const T* HeldValue::get() const {
    const auto* typed = dynamic_cast<const TypedModel<T>*>(model_.get());
    return typed ? &typed->value : nullptr;
}

inline JsonValue HeldValue::toJson() const {
    return model_->toJson();
}

}  // namespace nuv::scale
