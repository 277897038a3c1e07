#include "base/json_text.h"

#include "base/json_object_builder.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nuv {

namespace {

using Json = nlohmann::ordered_json;

// A key or token as a refusal quotes it: at most 64 bytes of it.
std::string shown(const std::string& text) {
    constexpr std::size_t kLongest = 64;
    return text.size() <= kLongest ? text : text.substr(0, kLongest) + "...";
}

// Whether the brackets of the text, outside its strings, nest deeper than limit.
bool bracketsNestDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// "line 2, column 5" of the byte at `offset` (counted from 0), in bytes.
std::string placeOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + std::size_t(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = 1 + offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Builds the value from the parser's events as nlohmann's own DOM builder
// does, but never deeper than the bound, and (as written) refuses a second
// value for a key of one object, which that builder lets overwrite the first.
// Each open array or object is built apart and moved into its parent when it
// closes; the frames of closed levels are kept for the next ones to reuse.
class Builder {
public:
    Builder(std::string_view text, const JsonReadRules& rules) : text_(text), rules_(rules) {}

    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t& literal) {
        // The lexer falls back to a float for an integer literal only when it
        // overflows 64 bits.
        if (rules_.wideInteger && isJsonIntegerLiteral(literal)) return put(rules_.wideInteger(literal));
        return put(Json(value));
    }
    bool string(string_t& value) { return put(Json(std::move(value))); }
    bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return put(frames_[--depth_].members.take()); }
    bool end_array() {
        Json array(Json::value_t::array);
        array.get_ref<Json::array_t&>().swap(frames_[--depth_].elements);
        return put(std::move(array));
    }
    bool key(string_t& key) {
        Frame& frame = frames_[depth_ - 1];
        const std::size_t earlier = frame.members.findOrAdd(key);
        if (earlier == JsonObjectBuilder::npos) {
            frame.slot = frame.members.size() - 1;
            return true;
        }
        if (rules_.asWritten) {
            problem_ = "the key " + ArgumentError::quotedValue(shown(key)) + " appears twice in one object.";
            return false;
        }
        frame.slot = earlier;
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const Json::exception& error) {
        if (!problem_.empty()) return false;
        if (error.id == 406) {
            problem_ = "the number " + shown(token) + " is out of range.";
        } else if (text_.find_first_not_of(" \t\n\r") == std::string_view::npos) {
            problem_ = "the JSON text is empty.";
        } else if (position > text_.size()) {
            // The parser counts the end of the text as one more character read.
            problem_ = "the JSON text ends before its value does (" + placeOf(text_, text_.size()) + ").";
        } else {
            problem_ = "the JSON text is malformed at " + placeOf(text_, position == 0 ? 0 : position - 1) + ".";
        }
        return false;
    }

    Json take() { return std::move(root_); }
    const std::string& problem() const { return problem_; }
    bool tooDeep() const { return tooDeep_; }

private:
    struct Frame {
        bool isObject = false;
        Json::array_t elements;
        JsonObjectBuilder members;
        // The member that the value of the object's latest key goes to.
        std::size_t slot = 0;
    };

    bool put(Json value) {
        if (depth_ == 0) {
            root_ = std::move(value);
        } else if (Frame& parent = frames_[depth_ - 1]; parent.isObject) {
            parent.members.value(parent.slot) = std::move(value);
        } else {
            parent.elements.push_back(std::move(value));
        }
        return true;
    }
    bool open(bool isObject) {
        if (depth_ >= rules_.maxNesting) {
            tooDeep_ = true;
            return false;
        }
        if (depth_ == frames_.size()) frames_.emplace_back();
        frames_[depth_++].isObject = isObject;
        return true;
    }

    std::string_view text_;
    const JsonReadRules& rules_;
    bool tooDeep_ = false;
    Json root_;
    // frames_[0, depth_) are the open levels, outermost first.
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    std::string problem_;
};

}  // namespace

bool isJsonIntegerLiteral(std::string_view text) {
    const std::size_t start = (!text.empty() && text.front() == '-') ? 1 : 0;
    if (start == text.size()) return false;
    return std::all_of(text.begin() + std::ptrdiff_t(start), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Json readJsonText(std::string_view text, const JsonReadRules& rules) {
    if (rules.asWritten && text.starts_with("\xEF\xBB\xBF")) {
        throw JsonTextError("a UTF-8 byte-order mark precedes the JSON text.");
    }
    Builder builder(text, rules);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true, false);
    } catch (const std::exception&) {
        parsed = false;  // told in the program's own words below
    }
    if (builder.tooDeep()) throw JsonTooDeepError(rules.maxNesting);
    if (parsed) return builder.take();
    // A text that breaks off inside its deep part nests as its brackets do.
    if (bracketsNestDeeperThan(text, rules.maxNesting)) throw JsonTooDeepError(rules.maxNesting);
    throw JsonTextError(builder.problem().empty() ? std::string("the text is not JSON.") : builder.problem());
}

}  // namespace nuv
