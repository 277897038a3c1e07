#include "rpc/rpc_json.h"

#include "base/errors.h"

#include <vector>

namespace nuv::rpc {

namespace {

// Chosen to be unlikely in any other binary value; never produced by JSON text.
constexpr std::uint64_t kBigIntegerSubtype = 0x6e75766269676e74ULL;  // "nuvbignt"

bool looksLikeIntegerLiteral(std::string_view text) {
    std::size_t start = (!text.empty() && text.front() == '-') ? 1 : 0;
    if (start == text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Builds the DOM from SAX events, like nlohmann's own DOM parser, except that
// number_float sees the literal text and keeps overflowing integers exact.
class ExactDomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return put(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return put(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return put(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t& literal) {
        // The lexer only falls back to a float for an integer literal when it
        // overflows 64 bits.
        if (looksLikeIntegerLiteral(literal)) return put(makeBigIntegerLiteral(literal)) != nullptr;
        return put(Json(value)) != nullptr;
    }
    bool string(string_t& value) { return put(Json(std::move(value))) != nullptr; }
    bool binary(binary_t& value) { return put(Json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t& value) {
        key_ = std::move(value);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

    Json take() { return std::move(root_); }

private:
    Json* put(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool open(Json container) {
        if (stack_.size() >= kMaxJsonDepth) return false;
        Json* slot = put(std::move(container));
        stack_.push_back(slot);
        return true;
    }
    bool close() {
        if (stack_.empty()) return false;
        stack_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Json*> stack_;
    string_t key_;
};

void writeJson(const Json& value, std::string& out, Json::error_handler_t onBadUtf8) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            out += Json(key).dump(-1, ' ', false, onBadUtf8);
            out += ':';
            writeJson(member, out, onBadUtf8);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            writeJson(element, out, onBadUtf8);
        }
        out += ']';
        return;
    }
    case Json::value_t::binary:
        if (isBigIntegerLiteral(value)) {
            out += bigIntegerLiteralText(value);
            return;
        }
        [[fallthrough]];
    default:
        out += value.dump(-1, ' ', false, onBadUtf8);
    }
}

}  // namespace

std::optional<Json> parseRpcJson(std::string_view text) {
    ExactDomBuilder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true, false);
    } catch (const Json::exception&) {
        ok = false;
    }
    if (!ok) return std::nullopt;
    return builder.take();
}

bool isBigIntegerLiteral(const Json& value) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == kBigIntegerSubtype;
}

std::string bigIntegerLiteralText(const Json& value) {
    if (!isBigIntegerLiteral(value)) return {};
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

Json makeBigIntegerLiteral(std::string_view decimalText) {
    if (!looksLikeIntegerLiteral(decimalText)) {
        throw ArgumentError("A big integer literal must be decimal digits with an optional sign.");
    }
    return Json::binary(Json::binary_t::container_type(decimalText.begin(), decimalText.end()),
                        kBigIntegerSubtype);
}

bool isJsonInteger(const Json& value) {
    return value.is_number_integer() || isBigIntegerLiteral(value);
}

std::string dumpRpcJson(const Json& value) {
    std::string out;
    writeJson(value, out, Json::error_handler_t::strict);
    return out;
}

std::string dumpRpcJsonLenient(const Json& value) {
    std::string out;
    writeJson(value, out, Json::error_handler_t::replace);
    return out;
}

}  // namespace nuv::rpc
