#pragma once
// The one redaction that every map the engine persists or reports passes
// (call arguments, event fields, post-state and recovery details, views and
// session evidence), and the one-line form of an error's text.
//
// JSON values are nlohmann::ordered_json (`Json`, key order kept) throughout
// the engine and the workspace. A safe map is a `Json` object that holds only
// plain JSON (null, booleans, numbers, strings, arrays, objects), every
// string valid UTF-8, so it can always be written as JSON text.
//
//   Json args = Json::object();
//   args["token_id"] = "7";
//   args["amount"] = bigIntegerJson(amount);    // a big integer: kept, as decimal text
//   args["PIN code"] = 123456;                  // a sensitive key: any value
//   args["note"] = "keep the seed phrase offline";
//   args["blockHash"] = "0x" + 64 hex digits;   // public under a *hash key
//   Json safe = safeMap(args);
//   // {"token_id":"7","amount":"1000000000000000000","PIN code":"[REDACTED]",
//   //  "note":"[REDACTED]","blockHash":"0x..."}
//
//   catch (const std::exception& e) { details["error"] = safeErrorText(e); }
//
// Values a caller hands in:
// - big integers as bigIntegerJson(value) (or the node's big-integer literals
//   of rpc/rpc_json.h): they become their decimal text and are never redacted;
// - times as their ISO text (platform::formatUtcIso), enum values as their
//   names; these are then judged like any other text.
// The redaction is pure and idempotent: safeMap(safeMap(m)) == safeMap(m).

#include "scale/bigint.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::predictions {

using Json = nlohmann::ordered_json;

// What replaces a redacted value.
inline constexpr std::string_view kRedacted = "[REDACTED]";

// The redaction of a map (a JSON object): the same keys in the same order
// (made valid UTF-8), each value either "[REDACTED]" (a sensitive key, see
// isSensitiveKey, whatever the value) or safeValue(value, key). Throws
// nuv::ArgumentError when `map` is not an object.
Json safeMap(const Json& map);

// One value under the key it stands under (list elements are judged under
// their list's key; a nested object's entries under their own keys):
// - null, booleans and numbers unchanged; big integers their decimal text;
// - a string, after trimming, is "[REDACTED]" when it holds a sensitive label,
//   looks like a recovery phrase, is a credential-bearing URI, or looks like
//   private-key hex under a key that is not a public context key; otherwise it
//   is kept as given (untrimmed, made valid UTF-8);
// - an object goes through safeMap, an array element by element.
Json safeValue(const Json& value, std::optional<std::string_view> key);

// A big integer as the redaction takes it (see above).
Json bigIntegerJson(const scale::BigInt& value);

// The key normal form the engine compares key names in: lower-cased, every
// character outside a-z and 0-9 removed ("Api-Key" -> "apikey").
std::string normalizedKey(std::string_view key);

// The same into `out`, which holds at least key.size() characters (the normal
// form is never longer than the key); gives the normal form's length.
std::size_t normalizeKeyInto(std::string_view key, char* out);

// Calls use(normal form) with the key's normal form as a string_view, without
// allocating for keys of up to 64 bytes (the checks of every key of every
// map that is redacted or guarded).
template <class Use>
decltype(auto) withNormalizedKey(std::string_view key, Use&& use) {
    if (key.size() <= 64) {
        char buffer[64];
        return use(std::string_view(buffer, normalizeKeyInto(key, buffer)));
    }
    const std::string normal = normalizedKey(key);
    return use(std::string_view(normal));
}

// mnemonic, seed, seedphrase, recoveryphrase, privatekey, secretkey,
// password, passphrase, pin, signedextrinsic, rawextrinsic, apikey, apitoken,
// accesstoken, authtoken, bearertoken, refreshtoken, authorization,
// authorizationheader, clientsecret, credential, credentials (normal form).
bool isSensitiveKey(std::string_view key);

// A key under which hex is public: its normal form ends in "hash" or
// "hashes", or is noncanonicalstoredevidence, unavailableevidence,
// submitter, publickey or publicaddress. No key is not one.
bool isPublicContextKey(std::optional<std::string_view> key);

// A sensitive word standing alone anywhere in the text, case ignored:
// mnemonic, seed (phrase), recovery phrase, private key, secret key,
// pin (code), passcode, password, passphrase, secure storage, biometric,
// api key, access/auth/bearer/refresh token, authorization (header),
// client secret, credential(s); two-word labels joined by nothing, a space,
// "_" or "-". "My PIN" and "seed_phrase" match; "spinach" and "pinned" do not.
bool containsSensitiveLabel(std::string_view text);

// 12, 15, 18, 21 or 24 words separated by white space, each 2 to 12 ASCII
// letters: a phrase is a secret in any letter case.
bool looksLikeMnemonic(std::string_view text);

// Starts with a URI scheme, "://" and user information ending in "@" before
// any "/", or holds a query parameter api_key, access_token, auth_token, token
// or client_secret (words joined by "_", "-" or nothing; case ignored)
// followed by "=".
bool looksLikeCredentialBearingUri(std::string_view text);

// The whole text is an optional "0x" (lower-case x) and 64 to 128 hex digits
// of either case. Also used by the test report's redactor.
bool looksLikePrivateHexMaterial(std::string_view text);

// How an error text is cut: at most `limit` UTF-16 code units, else the
// first `limit` units (never half a character) followed by `ellipsis`.
struct TextCut {
    std::size_t limit;
    std::string_view ellipsis;
};
inline constexpr TextCut kEvidenceCut{200, "..."};          // stored evidence (the default)
inline constexpr TextCut kWarningCut{200, "\xe2\x80\xa6"};  // the probe's warnings ("…")
inline constexpr TextCut kNoteCut{240, "\xe2\x80\xa6"};     // the reconciliation's notes ("…")

// Safe error text: the text made valid UTF-8, each run of carriage returns and
// line feeds replaced by one space, trimmed, then cut.
std::string safeErrorText(std::string_view text, TextCut cut = kEvidenceCut);
// The same of a failure's text (nuv::errorText: "Bad state: ..." for a state
// error, the printed form of an argument error, what() otherwise).
std::string safeErrorText(const std::exception& error, TextCut cut = kEvidenceCut);
// The same of a caught failure; a thrown value that is no std::exception is
// "Unknown error".
std::string safeErrorText(const std::exception_ptr& error, TextCut cut = kEvidenceCut);

}  // namespace nuv::predictions
