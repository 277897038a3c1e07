/*
 * Parses JSON text through nlohmann's event interface instead of its DOM builder, so that a key or
 * a nesting level can be refused before it enters the value under construction. parseStoredJson
 * feeds the text to a StoredJsonBuilder, whose handlers put scalars in place, open and close
 * containers on a stack, and return false to stop the parse. The reason for a stop stays in the
 * builder, and parseStoredJson turns it into the exception the caller sees.
 */
#include "predictions/stored_json.h"

#include "base/errors.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nuv::predictions {

namespace {

using Json = nlohmann::ordered_json;

// A key or token as a refusal quotes it: at most 64 bytes of it.
std::string shown(const std::string& text) {
    constexpr std::size_t kLongest = 64;
    return text.size() <= kLongest ? text : text.substr(0, kLongest) + "...";
}

// Builds the value from the parser's events as nlohmann's own DOM builder
// does, and refuses what that builder would let pass: a second value for a
// key of the same object (which it would let overwrite the first).
class StoredJsonBuilder {
public:
    explicit StoredJsonBuilder(std::size_t maxDepth) : maxDepth_(maxDepth) {}

    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
    bool string(string_t& value) { return put(Json(std::move(value))); }
    bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) {
        // Room for the few members most objects have, so that they are not
        // moved (keys copied) as the object grows.
        Json object = Json::object();
        object.get_ref<Json::object_t&>().reserve(4);
        return open(std::move(object));
    }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& key) {
        Open& object = stack_.back();
        auto& members = object.value->get_ref<Json::object_t&>();
        // A linear look for small objects, a set of the keys for large ones.
        bool seen = false;
        if (members.size() < kIndexFrom) {
            for (const auto& member : members) seen = seen || member.first == key;
        } else {
            // The set is filled once, when a key arrives with 32 members already there; from then
            // on each insert both tests and records the key.
            if (object.keys.empty()) {
                for (const auto& member : members) object.keys.insert(member.first);
            }
            seen = !object.keys.insert(key).second;
        }
        if (seen) {
            problem_ = "the key " + ArgumentError::quotedValue(shown(key)) + " appears twice in one object.";
            return false;
        }
        // Container's emplace_back appends without the search for an equal key that ordered_map's
        // own emplace makes, as the check above has done that work. The null is a placeholder
        // until the next value event fills it through slot_.
        members.Container::emplace_back(std::move(key), Json());
        slot_ = &members.back().second;
        return true;
    }
    bool parse_error(std::size_t, const std::string& token, const Json::exception& error) {
        if (problem_.empty()) {
            // nlohmann's id 406 marks a number too large for a double, such as 1e999.
            problem_ = error.id == 406 ? "the number " + shown(token) + " is out of range." : std::string(error.what());
        }
        return false;
    }

    Json take() { return std::move(root_); }
    const std::string& problem() const { return problem_; }
    bool tooDeep() const { return tooDeep_; }

private:
    static constexpr std::size_t kIndexFrom = 32;
    // value points into the tree itself. It stays valid because a container gets no new element
    // while one of its children is open, so its storage does not move.
    struct Open {
        Json* value;
        std::unordered_set<std::string> keys{};
    };

    bool put(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
        } else if (Json* parent = stack_.back().value; parent->is_array()) {
            parent->get_ref<Json::array_t&>().push_back(std::move(value));
        } else {
            *slot_ = std::move(value);
        }
        return true;
    }
    // Finds the value that put() has just stored, so it must run after put() and before the stack
    // grows.
    Json* placed() {
        if (stack_.empty()) return &root_;
        Json* parent = stack_.back().value;
        return parent->is_array() ? &parent->get_ref<Json::array_t&>().back() : slot_;
    }
    bool open(Json container) {
        // With maxDepth 1, [1] passes, as the stack is empty at its bracket, while [[1]] stops at
        // the second bracket. A maxDepth of 0 admits only scalars.
        if (stack_.size() >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        put(std::move(container));
        stack_.push_back({placed()});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::size_t maxDepth_;
    bool tooDeep_ = false;
    Json root_;
    std::vector<Open> stack_;
    Json* slot_ = nullptr;
    std::string problem_;
};

}  // namespace

Json parseStoredJson(std::string_view text, std::size_t maxDepth) {
    if (text.starts_with("\xEF\xBB\xBF")) throw FormatError("a UTF-8 byte-order mark precedes the JSON text.");
    StoredJsonBuilder builder(maxDepth);
    bool parsed = false;
    try {
        // The last two arguments make text after the value an error and comments a syntax error.
        parsed = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true, false);
    } catch (const Json::exception& e) {
        throw FormatError(e.what());
    }
    // Tested before the general failure, since a depth stop leaves problem_ empty and would
    // otherwise be reported as text that is not JSON.
    if (builder.tooDeep()) throw StoredJsonTooDeepError();
    if (!parsed) throw FormatError(builder.problem().empty() ? std::string("the text is not JSON.") : builder.problem());
    return builder.take();
}

}  // namespace nuv::predictions
