/*
 * Copies a JSON tree and puts kRedacted in place of whatever looks secret, and separately folds
 * and cuts error messages to one short line. safeMap and safeValue call each other down the tree:
 * a sensitive key redacts its whole value unread, while other strings are judged by their text
 * together with the key they stand under. The key and text predicates share constant tables, whose
 * entries must already be in the lower-case form the matchers produce. The error-text functions
 * are a separate path that does not use the redaction rules.
 */
#include "predictions/safe_map.h"

#include "base/errors.h"
#include "base/json_object_builder.h"
#include "base/utf_text.h"
#include "rpc/rpc_json.h"
#include "wallet/text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nuv::predictions {

namespace {

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Changes ASCII letters alone; bytes from 0x80 up pass through, so UTF-8 sequences stay intact.
unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool isHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Case-insensitive (ASCII) match of a lower-case literal at text[at].
bool matchesAt(std::string_view text, std::size_t at, std::string_view literal) {
    // Keeps text[at + i] in range; at may equal the text's size, as after a trailing '?'.
    if (at + literal.size() > text.size()) return false;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (lower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(literal[i])) return false;
    }
    return true;
}

// Every spelling of the given words: one word as it is; two words joined by
// each of the separators.
std::vector<std::string> spellings(std::initializer_list<std::initializer_list<std::string_view>> labels,
                                   std::string_view separators) {
    std::vector<std::string> out;
    for (const auto& words : labels) {
        const auto* first = words.begin();
        if (words.size() == 1) {
            out.emplace_back(*first);
            continue;
        }
        // For "seed" and "phrase" with " _-" this and the next line give "seedphrase", "seed
        // phrase", "seed_phrase" and "seed-phrase". No more than two words of a label are read.
        out.push_back(std::string(first[0]) + std::string(first[1]));
        for (char sep : separators) out.push_back(std::string(first[0]) + sep + std::string(first[1]));
    }
    return out;
}

const std::vector<std::string>& sensitiveLabels() {
    static const std::vector<std::string> labels =
        spellings({{"mnemonic"},       {"seed"},           {"seed", "phrase"},     {"recovery", "phrase"},
                   {"private", "key"}, {"secret", "key"},  {"pin"},                {"pin", "code"},
                   {"passcode"},       {"password"},       {"passphrase"},         {"secure", "storage"},
                   {"biometric"},      {"api", "key"},     {"access", "token"},    {"auth", "token"},
                   {"bearer", "token"}, {"refresh", "token"}, {"authorization"}, {"authorization", "header"},
                   {"client", "secret"}, {"credential"},   {"credentials"}},
                  " _-");
    return labels;
}

// Names looked for in a query string, hence no spelling with a space. A bare "token" counts here
// although it is no sensitive label in running text.
const std::vector<std::string>& credentialParameters() {
    static const std::vector<std::string> names = spellings(
        {{"api", "key"}, {"access", "token"}, {"auth", "token"}, {"token"}, {"client", "secret"}}, "_-");
    return names;
}

// Compared for equality with normalized keys, so entries must hold just lower-case ASCII letters
// and digits; one with "_" or "-" could not match.
constexpr std::array<std::string_view, 22> kSensitiveKeys = {
    "mnemonic",      "seed",          "seedphrase",  "recoveryphrase", "privatekey",          "secretkey",
    "password",      "passphrase",    "pin",         "signedextrinsic", "rawextrinsic",       "apikey",
    "apitoken",      "accesstoken",   "authtoken",   "bearertoken",    "refreshtoken",        "authorization",
    "authorizationheader", "clientsecret", "credential", "credentials"};

// Exempts a value from the hex rule alone: a long hex string under "publicKey" stays, but a
// mnemonic under it is still redacted.
constexpr std::array<std::string_view, 5> kPublicContextKeys = {
    "noncanonicalstoredevidence", "unavailableevidence", "submitter", "publickey", "publicaddress"};

// A scheme, "://" and user information ending in "@" before any "/".
bool startsWithUserInfoUri(std::string_view t) {
    if (t.empty() || !isAsciiLetter(static_cast<unsigned char>(t[0]))) return false;
    std::size_t i = 1;
    while (i < t.size()) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (!isAsciiAlnum(c) && c != '+' && c != '.' && c != '-') break;
        ++i;
    }
    if (t.substr(i, 3) != "://") return false;
    i += 3;
    const std::size_t start = i;
    while (i < t.size() && t[i] != '/' && t[i] != '@' && leadingWhiteSpace(t.substr(i)) == 0) ++i;
    return i > start && i < t.size() && t[i] == '@';
}

// The name must directly follow '?' or '&' and run up to '=': "?api_key=1" matches,
// "?my_api_key=1" and "?tokens=1" do not.
bool hasCredentialParameter(std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '?' && t[i] != '&') continue;
        for (const auto& name : credentialParameters()) {
            if (matchesAt(t, i + 1, name) && i + 1 + name.size() < t.size() && t[i + 1 + name.size()] == '=') {
                return true;
            }
        }
    }
    return false;
}

// The text rules, in their order, on the trimmed text.
bool textIsSensitive(std::string_view trimmed, std::optional<std::string_view> key) {
    return containsSensitiveLabel(trimmed) || looksLikeMnemonic(trimmed) ||
           looksLikeCredentialBearingUri(trimmed) ||
           (looksLikePrivateHexMaterial(trimmed) && !isPublicContextKey(key));
}

Json safeText(const std::string& raw, std::optional<std::string_view> key) {
    std::string text = validUtf8(raw);
    // The rules see trimmed text because looksLikeMnemonic rejects outer white space; text that
    // passes is returned with its white space kept.
    if (textIsSensitive(wallet::trimWhitespace(text), key)) return Json(std::string(kRedacted));
    return Json(std::move(text));
}

}  // namespace

Json safeMap(const Json& map) {
    if (!map.is_object()) throw ArgumentError("map", "A safe map must be a JSON object.");
    // Two keys may read the same once invalid UTF-8 is replaced: the later
    // value stands in the place of the first.
    JsonObjectBuilder out;
    for (const auto& [rawKey, value] : map.items()) {
        std::string key = validUtf8(rawKey);
        // The key is tested first, so an object or array under a sensitive key is replaced whole.
        // This must come before the next line, which moves the key away.
        Json safe = isSensitiveKey(key) ? Json(std::string(kRedacted)) : safeValue(value, key);
        out[std::move(key)] = std::move(safe);
    }
    return out.take();
}

Json safeValue(const Json& value, std::optional<std::string_view> key) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
    case Json::value_t::discarded:
        return value;
    case Json::value_t::string:
        return safeText(value.get_ref<const std::string&>(), key);
    case Json::value_t::object:
        // The outer key is dropped here: members are judged by their own keys, so a public key
        // does not exempt what is nested in an object below it.
        return safeMap(value);
    case Json::value_t::array: {
        Json out = Json::array();
        // Elements inherit the array's key, so hex strings in a list under "blockHashes" are kept.
        for (const auto& element : value) out.push_back(safeValue(element, key));
        return out;
    }
    case Json::value_t::binary:
        // A big integer travels as a binary value and leaves as decimal text. It skips the text
        // rules, so a number of 64 digits is not mistaken for hex key material.
        if (rpc::isBigIntegerLiteral(value)) return Json(rpc::bigIntegerLiteralText(value));
        return Json(value.dump());
    }
    return Json(value.dump());
}

Json bigIntegerJson(const scale::BigInt& value) { return rpc::makeBigIntegerLiteral(scale::toDecimal(value)); }

// Writes the key's ASCII letters and digits in lower case and returns how many bytes it wrote:
// "API-Key" gives "apikey", 6. Each input byte yields at most one output byte, so room for
// key.size() bytes is enough; no terminator is written. Other non-ASCII bytes are dropped.
std::size_t normalizeKeyInto(std::string_view key, char* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (isAsciiAlnum(c)) {
            out[n++] = static_cast<char>(lower(c));
        } else if (c < 0x80) {
            continue;
        } else if (key.substr(i, 2) == "\xc4\xb0") {  // İ lower-cases to i and a combining dot
            out[n++] = 'i';
            // Skips the sequence's second byte; the loop's own step skips the first.
            ++i;
        } else if (key.substr(i, 3) == "\xe2\x84\xaa") {  // the Kelvin sign lower-cases to k
            out[n++] = 'k';
            i += 2;
        }
    }
    return n;
}

std::string normalizedKey(std::string_view key) {
    std::string out(key.size(), '\0');
    out.resize(normalizeKeyInto(key, out.data()));
    return out;
}

bool isSensitiveKey(std::string_view key) {
    return withNormalizedKey(key, [](std::string_view normal) {
        return std::find(kSensitiveKeys.begin(), kSensitiveKeys.end(), normal) != kSensitiveKeys.end();
    });
}

bool isPublicContextKey(std::optional<std::string_view> key) {
    if (!key) return false;
    return withNormalizedKey(*key, [](std::string_view n) {
        // Matches endings, so "blockHash" and "tx_hashes" both count as public.
        return n.ends_with("hash") || n.ends_with("hashes") ||
               std::find(kPublicContextKeys.begin(), kPublicContextKeys.end(), n) != kPublicContextKeys.end();
    });
}

bool containsSensitiveLabel(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A label may start only where no ASCII letter or digit precedes it: "my_pin" is found,
        // "spin" is not.
        if (at > 0 && isAsciiAlnum(static_cast<unsigned char>(text[at - 1]))) continue;
        if (!isAsciiLetter(static_cast<unsigned char>(text[at]))) continue;
        for (const auto& label : sensitiveLabels()) {
            const std::size_t end = at + label.size();
            // matchesAt must run first, as it proves that end lies within the text. A label that
            // fails the boundary does not end the search: in "pincode", "pin" fails but the label
            // "pincode" matches.
            if (matchesAt(text, at, label) &&
                (end == text.size() || !isAsciiAlnum(static_cast<unsigned char>(text[end])))) {
                return true;
            }
        }
    }
    return false;
}

// Judges by shape, without a word list: 12, 15, 18, 21 or 24 words of 2 to 12 ASCII letters,
// parted by white space alone. A digit or punctuation mark anywhere makes it false.
bool looksLikeMnemonic(std::string_view text) {
    std::size_t words = 0, i = 0;
    while (true) {
        std::size_t letters = 0;
        while (i < text.size() && lower(static_cast<unsigned char>(text[i])) >= 'a' &&
               lower(static_cast<unsigned char>(text[i])) <= 'z') {
            ++i, ++letters;
        }
        // Also rejects empty text and leading white space, where no letters are counted.
        if (letters < 2 || letters > 12) return false;
        ++words;
        if (i == text.size()) break;
        const std::size_t spaceStart = i;
        while (const std::size_t n = leadingWhiteSpace(text.substr(i))) i += n;
        if (i == spaceStart || i == text.size()) return false;  // another character, or trailing space
    }
    return words == 12 || words == 15 || words == 18 || words == 21 || words == 24;
}

bool looksLikeCredentialBearingUri(std::string_view text) {
    return startsWithUserInfoUri(text) || hasCredentialParameter(text);
}

bool looksLikePrivateHexMaterial(std::string_view text) {
    if (text.starts_with("0x")) text.remove_prefix(2);
    // Counts digits after the prefix, so 64 to 128 digits stand for 32 to 64 bytes; "0x" plus 64
    // digits passes.
    if (text.size() < 64 || text.size() > 128) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return isHexDigit(static_cast<unsigned char>(c)); });
}

std::string safeErrorText(std::string_view text, TextCut cut) {
    const std::string valid = validUtf8(text);
    std::string line;
    line.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        // A run of line breaks becomes one space: "a\r\n\nb" gives "a b".
        if (valid[i] == '\r' || valid[i] == '\n') {
            while (i + 1 < valid.size() && (valid[i + 1] == '\r' || valid[i + 1] == '\n')) ++i;
            line += ' ';
        } else {
            line += valid[i];
        }
    }
    const std::string_view trimmed = wallet::trimWhitespace(line);
    // The limit counts UTF-16 units, not bytes, and the ellipsis is added on top of it, so a cut
    // text can be longer than cut.limit.
    if (utf16Length(trimmed) <= cut.limit) return std::string(trimmed);
    return std::string(utf16Prefix(trimmed, cut.limit)) + std::string(cut.ellipsis);
}

std::string safeErrorText(const std::exception& error, TextCut cut) { return safeErrorText(errorText(error), cut); }

std::string safeErrorText(const std::exception_ptr& error, TextCut cut) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it is handled before the try.
    if (!error) return safeErrorText(std::string_view("Unknown error"), cut);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return safeErrorText(e, cut);
    } catch (...) {
        // Reached for thrown values not derived from std::exception, which carry no message to
        // read.
        return safeErrorText(std::string_view("Unknown error"), cut);
    }
}

}  // namespace nuv::predictions
