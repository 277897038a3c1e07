/*
 * Gives typed access, lookup, building, held-value expansion and text output for the JSON tree by
 * asking the variant which kind it holds. Accessors that demand a kind share one helper that
 * throws FormatError, while find and size answer null or 0 for a wrong kind. Text output and
 * expansion recurse through lists and objects, so call depth grows with nesting. Objects are plain
 * member vectors, so lookups scan in insertion order and the first of two equal keys wins.
 */
#include "scale/json_value.h"

#include "base/errors.h"

#include <ostream>

namespace nuv::scale {

namespace {

// The reference points into the storage and goes stale when the value is destroyed or given
// another kind.
template <class T>
const T& expect(const JsonValue::Storage& storage, const char* kind) {
    if (const auto* value = std::get_if<T>(&storage)) return *value;
    throw FormatError(std::string("JSON value is not ") + kind);
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a
                // control character; the cast lets bytes from 0x80 up through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    // c is below 0x20 here, so two digits complete the escape: 0x1b gives 1, then
                    // b.
                    out += hex[(c >> 4) & 0xf];
                    out += hex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendText(std::string& out, const JsonValue& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += std::to_string(v);
            } else if constexpr (std::is_same_v<T, BigInt>) {
                out += v.str();
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendQuoted(out, v);
            } else if constexpr (std::is_same_v<T, JsonValue::List>) {
                out += '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i) out += ',';
                    appendText(out, v[i]);
                }
                out += ']';
            } else if constexpr (std::is_same_v<T, JsonValue::Object>) {
                out += '{';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i) out += ',';
                    appendQuoted(out, v[i].first);
                    out += ':';
                    appendText(out, v[i].second);
                }
                out += '}';
            } else {
                // Just HeldValue is left here, and its JSON form may contain held values again. An
                // alternative added to Storage without its own branch also lands here and compiles
                // only if it has toJson().
                appendText(out, v.toJson());
            }
        },
        value.storage());
}

}  // namespace

JsonValue JsonValue::bytes(ByteView bytes) {
    List list;
    list.reserve(bytes.size());
    // A uint8_t picks the integer constructor, so byte 0xFF becomes the integer leaf 255.
    for (std::uint8_t b : bytes) list.emplace_back(b);
    return list;
}

// Moves the value in, where object() would copy the whole subtree out of its initializer list.
JsonValue JsonValue::single(std::string key, JsonValue value) {
    Object object;
    object.emplace_back(std::move(key), std::move(value));
    return object;
}

bool JsonValue::asBool() const { return expect<bool>(storage_, "a boolean"); }
// Kinds are not converted: a BigInt leaf is refused even when its number fits 64 bits.
std::int64_t JsonValue::asInt() const { return expect<std::int64_t>(storage_, "an integer"); }
const BigInt& JsonValue::asBigInt() const { return expect<BigInt>(storage_, "a big integer"); }
const std::string& JsonValue::asString() const { return expect<std::string>(storage_, "a string"); }
const JsonValue::List& JsonValue::asList() const { return expect<List>(storage_, "a list"); }
const JsonValue::Object& JsonValue::asObject() const { return expect<Object>(storage_, "an object"); }
const HeldValue& JsonValue::asHeld() const { return expect<HeldValue>(storage_, "a held value"); }

// A key whose value is JSON null still gives a non-null pointer. The pointer may dangle once add
// grows the object.
const JsonValue* JsonValue::find(std::string_view key) const {
    const auto* object = std::get_if<Object>(&storage_);
    if (!object) return nullptr;
    for (const auto& member : *object) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

const JsonValue& JsonValue::at(std::string_view key) const {
    const Object& object = asObject();
    for (const auto& member : object) {
        if (member.first == key) return member.second;
    }
    throw FormatError("JSON object has no key \"" + std::string(key) + "\"");
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
    const List& list = asList();
    if (index >= list.size()) {
        throw RangeError("JSON list index " + std::to_string(index) + " out of range (size " +
                         std::to_string(list.size()) + ")");
    }
    return list[index];
}

// A result of 0 does not tell an empty list or object from a scalar.
std::size_t JsonValue::size() const {
    if (const auto* list = std::get_if<List>(&storage_)) return list->size();
    if (const auto* object = std::get_if<Object>(&storage_)) return object->size();
    return 0;
}

const JsonValue::Member& JsonValue::onlyMember() const {
    const Object& object = asObject();
    // Counts members, not distinct keys, so the same key added twice fails, as does an empty
    // object.
    if (object.size() != 1) {
        throw FormatError("JSON object has " + std::to_string(object.size()) +
                          " keys where one was expected");
    }
    return object.front();
}

void JsonValue::push(JsonValue item) {
    auto* list = std::get_if<List>(&storage_);
    // A default-constructed value is null, not an empty list, so it is refused too.
    if (!list) throw FormatError("JSON value is not a list");
    list->push_back(std::move(item));
}

// Does not look for duplicates: a repeated key is stored again and printed by debugText, but find
// and at keep returning the first.
void JsonValue::add(std::string key, JsonValue value) {
    auto* object = std::get_if<Object>(&storage_);
    if (!object) throw FormatError("JSON value is not an object");
    object->emplace_back(std::move(key), std::move(value));
}

JsonValue JsonValue::expanded() const {
    // The held value's JSON form can contain held values itself, so it is expanded in turn.
    if (const auto* held = std::get_if<HeldValue>(&storage_)) return held->toJson().expanded();
    if (const auto* list = std::get_if<List>(&storage_)) {
        List out;
        out.reserve(list->size());
        for (const auto& item : *list) out.push_back(item.expanded());
        return out;
    }
    if (const auto* object = std::get_if<Object>(&storage_)) {
        Object out;
        out.reserve(object->size());
        for (const auto& member : *object) out.emplace_back(member.first, member.second.expanded());
        return out;
    }
    // Other kinds have nothing inside to replace and are returned as copies.
    return *this;
}

std::string JsonValue::debugText() const {
    std::string out;
    appendText(out, *this);
    return out;
}

std::ostream& operator<<(std::ostream& out, const JsonValue& value) {
    // The text goes out as one string, so a field width set on the stream pads the whole value.
    return out << value.debugText();
}

}  // namespace nuv::scale
