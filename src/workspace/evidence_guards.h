#pragma once

// Guards of the controlled session's evidence: everything kept (the checkpoint,
// the completed report snapshot, chain-state evidence, pending call arguments)
// must be public JSON without recovery phrases, credentials or private keys.
// They never redact: the whole value is refused with a format error whose
// message starts with the path of the first offending element ("$",
// "evidence.blockHashes[0]", ...).

#include "workspace/session_values.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::workspace::detail {

// A key or path lower-cased with everything outside a-z and 0-9 removed.
std::string normalFormOfKey(std::string_view key);

// One key test's answers for the last few distinct keys it was asked about,
// for one walk over many maps with the same keys (a list of observations):
// the test itself runs about once per distinct key. The keys asked about must
// outlive it (they are the walked value's own).
template <bool (*Test)(std::string_view)>
class RecentKeyVerdicts {
public:
    bool operator()(std::string_view key) {
        for (const auto& [seen, verdict] : seen_) {
            if (seen.data() && seen == key) return verdict;
        }
        const bool verdict = Test(key);
        seen_[next_++ % seen_.size()] = {key, verdict};
        return verdict;
    }

private:
    std::array<std::pair<std::string_view, bool>, 8> seen_{};
    std::size_t next_ = 0;
};

// Refuses, in this order: a bearer or basic credential, a recovery-phrase-like
// text, 64 to 128 hex digits outside a public hex path.
void rejectSensitiveText(std::string_view text, const std::string& path);

// True when the path's normal form, less one trailing run of digits, ends with
// a public hex suffix (hash, fingerprint, publicKey, signer, owner, account...).
bool isPublicHexPath(std::string_view path);

bool looksLikeMnemonicText(std::string_view text);
bool looksLikeBearerCredential(std::string_view text);

// Checks only.
void validatePublicJsonValue(const Json& value, const std::string& path);
// The same, passing over the values given (by address): values inside it that
// were checked already, under a root path whose last part the rules read as
// they read it here ("evidence", "arguments", "completedReport").
void validatePublicJsonValue(const Json& value, const std::string& path, const std::vector<const Json*>& checked);
// Checks and copies.
Json copyPublicJsonValue(const Json& value, const std::string& path);
// A JSON object checked and copied in its key order; " must be a JSON object." otherwise.
Json publicJsonMap(const Json& value, const std::string& path);

// The program's values in public JSON form: big integers as decimal text,
// bytes as 0x hex, times as UTC ISO-8601 text, enum values by name.
Json normalizePublicJsonValue(const EvidenceValue& value, const std::string& path);
// Call arguments: each entry under the path "arguments.<key>".
Json normalizePublicJsonMap(const EvidenceValue::Map& arguments);

// Structural equivalence: numbers by value, lists by index, maps regardless of key order.
bool publicJsonEquivalent(const Json& a, const Json& b);

// Whether the two values have the same compact JSON text, without writing
// either: keys in the same order, integers by value, other numbers bit for bit.
bool sameJsonText(const Json& a, const Json& b);

}  // namespace nuv::workspace::detail
