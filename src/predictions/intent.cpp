/*
 * Turns a pallet, call, arguments and signer into a fingerprint: the constructor cleans the four
 * parts, gathers them in one JSON object and hashes its canonical text. The canonical writer
 * recurses through objects and arrays, so equal content gives equal bytes whatever order its keys
 * came in. A change to that text changes the key derived again from stored records.
 */
#include "predictions/intent.h"

#include "base/utf_text.h"
#include "rpc/rpc_json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace nuv::predictions {

namespace {

// As the standard JSON encoder writes a string: only the quotation mark, the
// reverse solidus and control characters escaped (\b \t \n \f \r, else \u00xx).
void appendString(std::string& out, std::string_view text) { out += Json(std::string(text)).dump(); }

void appendCanonical(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        appendString(out, validUtf8(value.get_ref<const std::string&>()));
        return;
    case Json::value_t::object: {
        std::vector<std::pair<std::u16string, Json::const_iterator>> entries;
        entries.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) entries.emplace_back(toUtf16(validUtf8(it.key())), it);
        // UTF-16 order is not byte order: U+1F600 starts with the unit D83D and sorts before
        // U+FF5E, though its UTF-8 bytes sort after. The stable sort keeps the given order for
        // keys that become equal once made valid.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i) out += ',';
            appendString(out, validUtf8(entries[i].second.key()));
            out += ':';
            appendCanonical(out, entries[i].second.value());
        }
        out += '}';
        return;
    }
    case Json::value_t::array:
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ',';
            appendCanonical(out, value[i]);
        }
        out += ']';
        return;
    case Json::value_t::binary:
        appendString(out, rpc::isBigIntegerLiteral(value) ? rpc::bigIntegerLiteralText(value) : value.dump());
        return;
    default:
        out += value.dump();  // null, booleans and numbers
    }
}

}  // namespace

TransactionIntent::TransactionIntent(std::string pallet, std::string call, const Json& arguments,
                                     std::string signer)
    : pallet_(validUtf8(pallet)), call_(validUtf8(call)), arguments_(safeMap(arguments)), signer_(validUtf8(signer)) {
    // Built from the cleaned and redacted members, not the raw parameters, so the key rests on
    // nothing that a record does not also store.
    Json keyed = Json::object();
    keyed["pallet"] = pallet_;
    keyed["call"] = call_;
    keyed["arguments"] = arguments_;
    keyed["signer"] = signer_;
    intentKey_ = std::string(kIntentKeyPrefix) + fnv1a64Hex(canonicalJson(keyed));
}

std::string canonicalJson(const Json& value) {
    std::string out;
    appendCanonical(out, value);
    return out;
}

std::string fnv1a64Hex(std::string_view bytes) {
    std::uint64_t state = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Where char is signed, a byte above 7F would sign-extend without the cast and flip the
        // upper 56 bits as well.
        state ^= static_cast<unsigned char>(c);
        state *= 0x100000001b3ULL;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(state));
    return buf;
}

}  // namespace nuv::predictions
