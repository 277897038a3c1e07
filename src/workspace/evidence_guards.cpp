/*
 * Decides which JSON may enter public session evidence, and compares such JSON. One recursive walk
 * serves validation, copying and normalising: it refuses forbidden keys, non-finite numbers and
 * text that looks like a credential, a mnemonic or private hex, and throws FormatError with the
 * path of the value concerned. Typed EvidenceValue input is turned into JSON by a visitor that
 * recurses through lists and maps and passes its JSON parts to the same walk. The two comparisons
 * at the end stand apart: one goes by value, the other by how the text would read.
 */
#include "workspace/evidence_guards.h"

#include "base/errors.h"
#include "base/json_object_builder.h"
#include "base/keyed_hash.h"
#include "predictions/safe_map.h"
#include "wallet/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace nuv::workspace::detail {

namespace {

// Entries must be written in normal form, since they are compared with the normalised key. The
// whole key has to match: "pin" is refused, but a key that merely contains those letters is not.
constexpr std::array<std::string_view, 33> kForbiddenKeys = {
    "mnemonic",    "mnemonicblob", "mnemonicnonce", "seed",          "seedphrase", "recoveryphrase",
    "privatekey",  "secretkey",    "keymaterial",   "password",      "passphrase", "pin",
    "pincode",     "pinhash",      "passcode",      "pinsalt",       "pinverifier", "securestorage",
    "securestoragecontents",       "biometric",     "biometrics",    "apikey",     "apitoken",
    "accesstoken", "authtoken",    "bearertoken",   "refreshtoken",  "authorization", "bearer",
    "clientsecret", "credential",  "credentials",   "ciphertext",
};

// Matched against the end of a path's normal form, so "blockhash" qualifies through "hash".
// Plurals are listed separately because only trailing digits are stripped before the match, not a
// final "s".
constexpr std::array<std::string_view, 16> kPublicHexSuffixes = {
    "hash",   "hashes",  "fingerprint", "fingerprints", "publickey", "publickeys", "publicaddress",
    "publicaddresses",   "signer",      "signers",      "owner",     "owners",     "account",
    "accounts", "accountid", "accountids",
};

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isForbiddenKey(std::string_view key) {
    return predictions::withNormalizedKey(key, [](std::string_view normal) {
        return std::find(kForbiddenKeys.begin(), kForbiddenKeys.end(), normal) != kForbiddenKeys.end();
    });
}

// The key of the last map entry a path names: "evidence.submitters[1]" gives "submitters".
std::string_view lastKeyOf(std::string_view path) {
    // Indexes are peeled off one at a time, so "a.b[0][1]" becomes "a.b[0]", then "a.b", and gives
    // "b". A "]" with no "[" before it ends the loop and stays in the key.
    while (path.ends_with(']')) {
        const auto open = path.rfind('[');
        if (open == std::string_view::npos) break;
        path = path.substr(0, open);
    }
    const auto dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

std::string entryPath(const std::string& path, const std::string& key) { return path + "." + key; }
std::string elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

[[noreturn]] void refuse(const std::string& path, const char* words) { throw FormatError(path + words); }

void checkKey(const std::string& path, const std::string& key) {
    if (isForbiddenKey(key)) refuse(entryPath(path, key), " is forbidden in public session evidence.");
}

// A place in the value being walked, spelt out only when a refusal or the
// public-hex rule needs its text: most values never need it.
struct Place {
    // Places form a chain on the call stack: each one points to the place of the enclosing value,
    // which outlives it because the walk is recursive. Only the top place has a root, and it has
    // no parent.
    const Place* parent;
    const std::string* root;  // the walk's own path, at the top
    std::string_view key;     // an entry's key
    std::size_t index;        // an element's index
    bool element;

    std::string text() const {
        if (root) return *root;
        // The text is built from the top down: with root "report", key "items" and index 2 it
        // reads "report.items[2]".
        std::string out = parent->text();
        return element ? elementPath(out, index) : entryPath(out, std::string(key));
    }
};

void rejectSensitiveTextAt(std::string_view text, const Place& place);

// The public-hex rule itself, read from the end of a path's normal form (at
// least as much of it as the longest suffix needs beyond a trailing run of
// digits) and the key of the path's last map entry.
bool publicHexRule(std::string_view normalTail, std::string_view lastKey) {
    while (!normalTail.empty() && normalTail.back() >= '0' && normalTail.back() <= '9') normalTail.remove_suffix(1);
    for (auto suffix : kPublicHexSuffixes) {
        if (normalTail.ends_with(suffix)) return true;
    }
    // Hex that the engine's safe maps keep as public (a submitter's account
    // id, say) reaches session evidence unredacted; refusing it here would make
    // such a session impossible to save.
    return predictions::isPublicContextKey(lastKey);
}

// Computed from the table, so a longer suffix added there also widens what isPublicHexPlace reads.
// At present it is 15, the length of "publicaddresses".
constexpr std::size_t kLongestPublicHexSuffix = [] {
    std::size_t n = 0;
    for (auto suffix : kPublicHexSuffixes) n = std::max(n, suffix.size());
    return n;
}();

// isPublicHexPath of the place's text, from as much of its end as the rule
// reads: the normal form of a path is that of its parts one after another.
bool isPublicHexPlace(const Place& place) {
    // Climbs past array elements to the nearest map entry or the root, which matches the way
    // lastKeyOf drops indexes from a path's text.
    const Place* last = &place;
    while (!last->root && last->element) last = last->parent;
    // A key that holds ".", "[" or "]" reads otherwise in the path's text.
    if (!last->root && last->key.find_first_of(".[]") != std::string_view::npos) return isPublicHexPath(place.text());
    const std::string_view lastKey = last->root ? lastKeyOf(*last->root) : last->key;

    // The normal form's end, written backwards from the end of the buffer.
    char buffer[96];
    std::size_t begin = sizeof buffer;
    bool enough = false;
    const auto prepend = [&](std::string_view part) {
        // When a part is longer than the space left, only its end is kept, because the rule
        // matches suffixes.
        const std::size_t n = std::min(part.size(), begin);
        begin -= n;
        std::copy(part.end() - std::ptrdiff_t(n), part.end(), buffer + begin);
        const std::string_view tail(buffer + begin, sizeof buffer - begin);
        const auto end = tail.find_last_not_of("0123456789");
        // Trailing digits do not count, since the rule strips them first. For "hashes" followed by
        // index 7 the buffer holds "hashes7", which is 6 useful characters out of the 15 wanted,
        // so the parent's key is prepended too.
        enough = end != std::string_view::npos && end + 1 >= kLongestPublicHexSuffix;
    };
    for (const Place* p = &place; p && !enough && begin > 0; p = p->parent) {
        if (p->root) {
            prepend(normalFormOfKey(*p->root));
        } else if (p->element) {
            // Room for the largest 64-bit index, which has 20 digits.
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof digits, p->index).ptr;
            prepend(std::string_view(digits, std::size_t(written - digits)));
        } else {
            predictions::withNormalizedKey(p->key, [&](std::string_view normal) { prepend(normal); });
        }
    }
    // Only digits as far as the buffer reaches: the rule reads further back.
    if (!enough && begin == 0) return isPublicHexPath(place.text());
    return publicHexRule(std::string_view(buffer + begin, sizeof buffer - begin), lastKey);
}

std::string hexText(const EvidenceValue::Bytes& bytes) {
    // Two lower-case digits are written for each byte, high half first: the bytes 10 and 255 give
    // "0x0aff", and no bytes at all give "0x".
    static const char digits[] = "0123456789abcdef";
    std::string out = "0x";
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The validator's and the copier's shared state of one walk.
struct Walk {
    // When false, the walk only checks: scalars come back as null, containers come back empty, and
    // the caller ignores the result.
    bool copy;
    const std::vector<const Json*>* checked;  // passed over (sorted); none for the copier
    // A copy being normalised for persistence: binary values become hex text.
    bool normalize = false;
    RecentKeyVerdicts<isForbiddenKey> forbidden{};
};

Json walk(const Json& value, const Place& place, Walk& w) {
    // Values are recognised by address, not by content. The pointers must therefore point into the
    // very value being walked; an equal copy elsewhere is not passed over. A match skips
    // everything beneath it as well.
    if (w.checked && std::binary_search(w.checked->begin(), w.checked->end(), &value)) return Json();
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return w.copy ? value : Json();
    case Json::value_t::string:
        rejectSensitiveTextAt(value.get_ref<const std::string&>(), place);
        return w.copy ? value : Json();
    case Json::value_t::number_float:
        // JSON has no notation for NaN or infinity, so such a number could not be read back from
        // the stored text.
        if (!std::isfinite(value.get<double>())) refuse(place.text(), " is not finite.");
        return w.copy ? value : Json();
    case Json::value_t::array: {
        Json out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        if (w.copy) elements.reserve(value.size());
        std::size_t index = 0;
        for (const auto& element : value) {
            Json copied = walk(element, Place{&place, nullptr, {}, index++, true}, w);
            if (w.copy) elements.push_back(std::move(copied));
        }
        return out;
    }
    case Json::value_t::object: {
        Json out = Json::object();
        // The keys of a JSON object are distinct: each copy goes at the end.
        auto& members = out.get_ref<Json::object_t&>();
        if (w.copy) members.reserve(value.size());
        for (const auto& [key, element] : value.items()) {
            // The key is judged before its value is walked, so a forbidden key is refused even
            // when it holds null or an empty object.
            if (w.forbidden(key)) refuse(entryPath(place.text(), key), " is forbidden in public session evidence.");
            Json copied = walk(element, Place{&place, nullptr, key, 0, false}, w);
            // Appending through the underlying container avoids the search for an existing key
            // that the ordered map makes on each insertion, which would make wide objects cost
            // their size squared.
            if (w.copy) members.Container::emplace_back(key, std::move(copied));
        }
        return out;
    }
    case Json::value_t::binary:
        // Bytes have a text form only while normalising. In plain validation or copying they fall
        // through to the refusal.
        if (w.normalize) return hexText(value.get_binary());
        [[fallthrough]];
    default:
        refuse(place.text(), w.normalize ? " cannot be persisted as public evidence."
                                         : " is not JSON-compatible public evidence.");
    }
}

Json walk(const Json& value, const std::string& path, bool copy, const std::vector<const Json*>* checked = nullptr) {
    Walk w{copy, checked};
    return walk(value, Place{nullptr, &path, {}, 0, false}, w);
}

Json normalizeJson(const Json& value, const std::string& path) {
    Walk w{true, nullptr, true};
    return walk(value, Place{nullptr, &path, {}, 0, false}, w);
}

// The library's test is true for signed and unsigned integers alike, which is why numbersEqual
// still has to tell the two apart.
bool isInteger(const Json& v) { return v.is_number_integer(); }

bool numbersEqual(const Json& a, const Json& b) {
    if (isInteger(a) && isInteger(b)) {
        if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        if (a.is_number_unsigned() || b.is_number_unsigned()) {
            const Json& u = a.is_number_unsigned() ? a : b;
            const Json& s = a.is_number_unsigned() ? b : a;
            const auto sv = s.get<std::int64_t>();
            // The sign is tested before the cast because -1 as an unsigned value would equal
            // 18446744073709551615.
            return sv >= 0 && std::uint64_t(sv) == u.get<std::uint64_t>();
        }
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    // Reached when at least one side is a float, so 1 and 1.0 are equal here.
    return a.get<double>() == b.get<double>();
}

}  // namespace

std::string normalFormOfKey(std::string_view key) { return predictions::normalizedKey(key); }

bool looksLikeBearerCredential(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    // The word must be given in lower case. The position moves only on a full match, so a failed
    // try at "bearer" leaves "basic" to be tried from the same place.
    auto takeWord = [&](std::string_view word) {
        if (text.size() - i < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            char c = text[i + k];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != word[k]) return false;
        }
        i += word.size();
        return true;
    };
    if (!takeWord("bearer") && !takeWord("basic")) return false;
    const std::size_t spaceStart = i;
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    // There must be white space after the scheme and something after that: "Bearer abc" matches,
    // while "bearer", "bearer " and "bearerabc" do not.
    return i > spaceStart && i < text.size();
}

bool looksLikeMnemonicText(std::string_view text) {
    return predictions::looksLikeMnemonic(wallet::trimWhitespace(text));
}

bool isPublicHexPath(std::string_view path) { return publicHexRule(normalFormOfKey(path), lastKeyOf(path)); }

namespace {

void rejectSensitiveTextAt(std::string_view text, const Place& place) {
    const std::string_view trimmed = wallet::trimWhitespace(text);
    // Credential-like text is refused at every path; the exception for public places applies only
    // to the hex test below.
    if (looksLikeBearerCredential(text) || predictions::looksLikeMnemonic(trimmed)) {
        refuse(place.text(), " contains credential-like text.");
    }
    // The place is examined only after the text has been found to look like private hex, so
    // ordinary strings cost no path work.
    if (predictions::looksLikePrivateHexMaterial(trimmed) && !isPublicHexPlace(place)) {
        refuse(place.text(), " contains private-key-like hex material.");
    }
}

}  // namespace

void rejectSensitiveText(std::string_view text, const std::string& path) {
    rejectSensitiveTextAt(text, Place{nullptr, &path, {}, 0, false});
}

void validatePublicJsonValue(const Json& value, const std::string& path) { walk(value, path, false); }

void validatePublicJsonValue(const Json& value, const std::string& path, const std::vector<const Json*>& checked) {
    // The walk looks addresses up by binary search, so a sorted copy is made and callers may list
    // the values in whatever order they like.
    std::vector<const Json*> sorted = checked;
    std::sort(sorted.begin(), sorted.end());
    walk(value, path, false, &sorted);
}

Json copyPublicJsonValue(const Json& value, const std::string& path) { return walk(value, path, true); }

Json publicJsonMap(const Json& value, const std::string& path) {
    // Only the outermost value is required to be an object; the values inside may be of the other
    // public kinds.
    if (!value.is_object()) refuse(path, " must be a JSON object.");
    return walk(value, path, true);
}

// The result holds plain JSON only. Big integers become decimal strings, which keeps digits that a
// JSON number might lose, and times become UTC text. Lists and maps call back into this function
// with a longer path, so a refusal deep inside still names its exact place.
Json normalizePublicJsonValue(const EvidenceValue& value, const std::string& path) {
    struct Visitor {
        const std::string& path;
        Json operator()(const Json& json) const { return normalizeJson(json, path); }
        Json operator()(const BigInt& number) const { return decimalText(number); }
        Json operator()(const EvidenceValue::Bytes& bytes) const { return hexText(bytes); }
        Json operator()(const SessionTime& time) const { return utcIsoText(time); }
        Json operator()(const EvidenceValue::EnumName& e) const { return e.name; }
        Json operator()(const EvidenceValue::List& list) const {
            Json out = Json::array();
            std::size_t index = 0;
            for (const auto& element : list) out.push_back(normalizePublicJsonValue(element, elementPath(path, index++)));
            return out;
        }
        Json operator()(const EvidenceValue::Map& map) const {
            JsonObjectBuilder out;
            for (const auto& [key, element] : map) {
                checkKey(path, key);
                out[key] = normalizePublicJsonValue(element, entryPath(path, key));
            }
            return out.take();
        }
    };
    return std::visit(Visitor{path}, value.variant());
}

Json normalizePublicJsonMap(const EvidenceValue::Map& arguments) {
    JsonObjectBuilder out;
    for (const auto& [key, element] : arguments) {
        const std::string path = "arguments." + key;
        // The path already ends with the key here, so checkKey is not used: it would append the
        // key a second time.
        if (isForbiddenKey(key)) refuse(path, " is forbidden in public session evidence.");
        out[key] = normalizePublicJsonValue(element, path);
    }
    return out.take();
}

// Compares by meaning: numbers by value, arrays element by element in order, objects whatever the
// order of their keys.
bool publicJsonEquivalent(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return numbersEqual(a, b);
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!publicJsonEquivalent(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object() && b.is_object()) {
        // With equal sizes and distinct keys, finding each key of one side in the other proves
        // that the key sets are the same. It also keeps the second iterator within its range.
        if (a.size() != b.size()) return false;
        const auto& x = a.get_ref<const Json::object_t&>();
        const auto& y = b.get_ref<const Json::object_t&>();
        // The keys mostly come in the same order; b's members are indexed
        // only when they do not (a search of b for each key of a wide object
        // would cost its size squared).
        std::unordered_map<std::string_view, const Json*, KeyedTextHash, std::equal_to<>> index;
        auto j = y.begin();
        for (auto i = x.begin(); i != x.end(); ++i, ++j) {
            const Json* other = &j->second;
            if (i->first != j->first) {
                // Built at the first mismatch and kept for the rest of the object. For keys x, y
                // against y, x it is filled while looking for x and used again for y.
                if (index.empty()) {
                    for (const auto& [key, value] : y) index.try_emplace(key, &value);
                }
                const auto found = index.find(i->first);
                if (found == index.end()) return false;
                other = found->second;
            }
            if (!publicJsonEquivalent(i->second, *other)) return false;
        }
        return true;
    }
    // Two arrays or two objects have returned above, so a container that gets here faces a value
    // of another kind.
    if (a.is_structured() || b.is_structured()) return false;
    return a == b;
}

// Stricter than publicJsonEquivalent: keys must come in the same order, and 1 differs from 1.0.
// Integers are compared before the types because a signed 1 and an unsigned 1 are written alike.
bool sameJsonText(const Json& a, const Json& b) {
    if (a.is_number_integer() && b.is_number_integer()) return numbersEqual(a, b);
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::number_float:
        // Bits are compared because 0.0 == -0.0 holds although the two are written differently.
        return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
    case Json::value_t::array: {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameJsonText(a[i], b[i])) return false;
        }
        return true;
    }
    case Json::value_t::object: {
        const auto& x = a.get_ref<const Json::object_t&>();
        const auto& y = b.get_ref<const Json::object_t&>();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
            if (i->first != j->first || !sameJsonText(i->second, j->second)) return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

}  // namespace nuv::workspace::detail
