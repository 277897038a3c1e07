/*
 * Builds the closing report of a test session and turns it into redacted JSON. The constructor
 * checks and normalizes its arguments and puts the stages in order; toJson then derives the
 * per-receipt lists from those stages, gathers all fields in one map and passes it to the
 * redactor. The Redaction walker carries the key a value stands under down through lists and
 * embedded JSON text, because the same hex string may be withheld under one key and kept under
 * another. One template serves both building and comparing, so matches applies the same rules as
 * redact. Key verdicts rest on normalized key names, text verdicts on the content of the string.
 */
#include "workspace/test_report.h"

#include "base/json_text.h"
#include "predictions/safe_map.h"
#include "wallet/text.h"
#include "workspace/evidence_guards.h"
#include "workspace/strict_json.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace nuv::workspace {

using namespace detail;

namespace {

// Matched against the whole normalized key. Short words such as "pin" and "seed" belong here and
// not among the fragments below, where "pin" would also hit "mapping". Entries must be in the form
// withNormalizedKey yields: lower case, no separators.
constexpr std::array<std::string_view, 34> kSensitiveKeys = {
    "mnemonic",      "mnemonics",     "seed",          "seedphrase",     "recoveryphrase", "privatekey",
    "privatekeys",   "secretkey",     "secretkeys",    "keypair",        "keymaterial",    "pin",
    "pincode",       "pinhash",       "passcode",      "password",       "passphrase",     "securestorage",
    "securestoragecontents",          "biometric",     "biometrics",     "biometricdata",  "biometricinformation",
    "apikey",        "apitoken",      "accesstoken",   "authtoken",      "bearertoken",    "refreshtoken",
    "authorization", "authorizationheader",            "clientsecret",   "credential",     "credentials",
};

// Matched anywhere inside a normalized key, so "walletprivatekeybackup" is caught through
// "privatekey". Keep the array size equal to the number of entries: a surplus slot would be an
// empty view, which is found in any key and would withhold every value that has one.
constexpr std::array<std::string_view, 14> kSensitiveWords = {
    "mnemonic",    "privatekey", "secretkey",   "seedphrase",   "recoveryphrase", "securestorage", "biometric",
    "apikey",      "accesstoken", "authtoken",  "bearertoken",  "refreshtoken",   "clientsecret",  "credential",
};

// Matched at the end of a normalized key, so a prefix such as "sender" before "publicaddress" is
// accepted. Here too a surplus array slot would be an empty view, and each key would then count as
// public.
constexpr std::array<std::string_view, 8> kPublicKeySuffixes = {
    "publicaddress", "publicaddresses", "publickey", "publicsigner",
    "transactionhash", "transactionhashes", "extrinsichash", "blockhash",
};

// Matched as whole normalized keys. "owner" counts as public, while a longer key that merely
// contains it does not.
constexpr std::array<std::string_view, 11> kPublicKeyNames = {
    "signer", "genesishash", "modelhash", "predictionhash", "metadatahash", "runtimewasmhash",
    "runtimecodehash", "metadatafingerprint", "accountid", "owner", "delegate",
};

// ASCII only and independent of the locale. Bytes of a multi-byte UTF-8 character count as
// non-alphanumeric, so they act as a word boundary in containsSensitiveLabel.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Folds ASCII letters only. The label patterns are already lower case, so just the inspected text
// goes through it.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Every spelling the label pattern admits: "~" stands for an optional blank,
// "_" or "-" between two words.
std::vector<std::string> expandLabels() {
    // Write new patterns in lower case, since the comparison folds the text and not the label.
    // Only the first "~" of a pattern is expanded; a second one would stay in the label as a
    // literal character.
    const char* patterns[] = {
        "mnemonic", "seed", "seed~phrase", "recovery~phrase", "private~key", "secret~key", "pin", "pin~code",
        "passcode", "password", "passphrase", "secure~storage", "biometric", "biometrics", "biometric~data",
        "biometric~information", "api~key", "access~token", "auth~token", "bearer~token", "refresh~token",
        "authorization", "authorization~header", "client~secret", "credential", "credentials",
    };
    std::vector<std::string> out;
    for (std::string p : patterns) {
        const auto at = p.find('~');
        if (at == std::string::npos) {
            out.push_back(p);
            continue;
        }
        // One pattern gives four labels: "api~key" becomes "apikey", "api key", "api_key" and
        // "api-key".
        for (const char* sep : {"", " ", "_", "-"}) out.push_back(p.substr(0, at) + sep + p.substr(at + 1));
    }
    return out;
}

// The key a value stands under, as the report's rules read it.
using ContextKey = std::optional<std::string_view>;

// Declared ahead because redactedText applies the full redaction to JSON found inside a string,
// while the walker that does the work calls redactedText in turn.
Json redactJson(const Json& value, ContextKey contextKey);

// What the text becomes in the report; nothing when it stays as it is.
std::optional<Json> redactedText(const std::string& text, ContextKey contextKey) {
    // Runs before the JSON attempt, so embedded JSON that names a secret is withheld whole: in
    // {"password":"x"} the quotes bound the word and the entire string becomes the marker, not
    // just the inner value.
    if (containsSensitiveLabel(text)) return Json(Phase6bReportRedactor::marker);
    const std::string_view t = wallet::trimWhitespace(text);
    if (looksLikeMnemonicText(t)) return Json(Phase6bReportRedactor::marker);
    // The one test that the context key can lift. Hashes and public keys can look like private hex
    // material, so the key decides; the label and mnemonic tests above apply under any key.
    if (predictions::looksLikePrivateHexMaterial(t) && !isPublicReportContextKey(contextKey)) {
        return Json(Phase6bReportRedactor::marker);
    }
    // The size test comes first because front and back are undefined on an empty view, which is
    // what a blank text leaves after trimming.
    if (t.size() >= 2 && ((t.front() == '{' && t.back() == '}') || (t.front() == '[' && t.back() == ']'))) {
        try {
            const Json decoded = readJsonText(t, {.maxNesting = kMaxEvidenceNesting});
            // The result is still a string, holding compact JSON. Even with nothing withheld the
            // spacing changes: { "a" : 1 } comes back as {"a":1}. Invalid UTF-8 is replaced
            // instead of making dump throw. The context key is handed on, so a list inside the
            // text is judged under the key of the text itself.
            return Json(redactJson(decoded, contextKey).dump(-1, ' ', false, Json::error_handler_t::replace));
        } catch (const JsonTooDeepError&) {
            // Too deep to inspect safely: withheld rather than passed on unread.
            return Json(Phase6bReportRedactor::marker);
        } catch (const JsonTextError&) {
            // Only looks like JSON: stays as it is.
        }
    }
    return std::nullopt;
}

// Writes bytes as a list of numbers, for example 1 and 255 as [1,255], since JSON text has no
// binary type.
Json byteList(const EvidenceValue::Bytes& bytes) {
    Json out = Json::array();
    for (auto b : bytes) out.push_back(int(b));
    return out;
}

// The report's redaction, walked once for both of its uses: building the
// redacted value into a slot, or (Comparing) telling whether the value in
// the slot has the JSON text of that redaction, without making it.
template <bool Comparing>
class Redaction {
public:
    using Slot = std::conditional_t<Comparing, const Json, Json>;

    // Returns true throughout when building; when comparing, false means a difference was found
    // and the walk stops. Objects drop the context key, as their entries bring their own, while
    // arrays pass it on. Null, booleans and numbers pass through unchanged.
    bool walk(const Json& value, ContextKey contextKey, Slot& slot) {
        switch (value.type()) {
        case Json::value_t::object:
            return object(value.get_ref<const Json::object_t&>(), slot);
        case Json::value_t::array:
            return array(value.get_ref<const Json::array_t&>(), contextKey, slot);
        case Json::value_t::string:
            return text(value.get_ref<const std::string&>(), contextKey, slot);
        case Json::value_t::binary:
            return leaf(byteList(value.get_binary()), slot);
        default:
            return leaf(value, slot);
        }
    }

    // Brings the program's own values to the same JSON shapes. Big integers and times become text
    // through leaf, which skips the string tests, whereas enum names go through text and are
    // tested like other strings.
    bool walk(const EvidenceValue& value, ContextKey contextKey, Slot& slot) {
        struct Visitor {
            Redaction& r;
            ContextKey contextKey;
            Slot& slot;
            bool operator()(const Json& json) const { return r.walk(json, contextKey, slot); }
            bool operator()(const BigInt& number) const { return r.leaf(Json(decimalText(number)), slot); }
            bool operator()(const EvidenceValue::Bytes& bytes) const { return r.leaf(byteList(bytes), slot); }
            bool operator()(const SessionTime& time) const { return r.leaf(Json(utcIsoText(time)), slot); }
            bool operator()(const EvidenceValue::EnumName& e) const { return r.text(e.name, contextKey, slot); }
            bool operator()(const EvidenceValue::List& list) const { return r.array(list, contextKey, slot); }
            bool operator()(const EvidenceValue::Map& map) const { return r.object(map, slot); }
        };
        return std::visit(Visitor{*this, contextKey, slot}, value.variant());
    }

    // Each entry under its own key, a sensitive key's value withheld whole.
    template <class Members>
    bool object(const Members& members, Slot& slot) {
        // Entries are compared position by position, so key order counts: {"a":1,"b":2} does not
        // match {"b":2,"a":1}. The size check must stay ahead of the loop, because it keeps the
        // reported iterator from running past the end.
        if constexpr (Comparing) {
            if (!slot.is_object() || slot.size() != members.size()) return false;
            auto reported = slot.template get_ref<const Json::object_t&>().begin();
            for (const auto& [key, element] : members) {
                if (reported->first != key || !entry(key, element, reported->second)) return false;
                ++reported;
            }
        } else {
            slot = Json::object();
            auto& out = slot.template get_ref<Json::object_t&>();
            out.reserve(members.size());
            for (const auto& [key, element] : members) {
                // The keys of a JSON object are distinct: each one goes at the
                // end. A map of the program's values keeps the last value of a
                // key in the place of its first.
                Json* place = nullptr;
                // With entries a=1, b=2, a=3 the result is a=3, b=2. The search is linear for each
                // entry, which is why it is compiled out for JSON objects, whose keys cannot
                // repeat.
                if constexpr (!std::is_same_v<Members, Json::object_t>) {
                    for (auto& member : out) {
                        if (member.first == key) place = &member.second;
                    }
                }
                // Appends straight to the underlying container, passing by the object type's own
                // insertion with its search for an equal key. That holds only because a repeated
                // key has already been found above.
                if (!place) place = &out.Container::emplace_back(key, Json()).second;
                // The pointer stays valid during this call: the nested walk writes inside the slot
                // and does not add members to this object.
                entry(key, element, *place);
            }
        }
        return true;
    }

    // Each element under the key the list stands under.
    template <class Elements>
    bool array(const Elements& elements, ContextKey contextKey, Slot& slot) {
        // A list matches only with equal length and equal elements in the same order; the size
        // check also keeps slot[i] in range.
        if constexpr (Comparing) {
            if (!slot.is_array() || slot.size() != elements.size()) return false;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (!walk(elements[i], contextKey, slot[i])) return false;
            }
        } else {
            slot = Json::array();
            auto& out = slot.template get_ref<Json::array_t&>();
            out.reserve(elements.size());
            for (const auto& element : elements) {
                // Adds a null element first and lets the walk fill it in place, so nested values
                // are not built elsewhere and then moved in.
                out.emplace_back();
                walk(element, contextKey, out.back());
            }
        }
        return true;
    }

private:
    template <class Element>
    bool entry(const std::string& key, const Element& element, Slot& slot) {
        // The key's verdict comes before any look at the value, so a number, list or object under
        // a sensitive key is replaced by the marker too. When comparing, the reported side must
        // then hold the marker itself. Other values are walked with this key as their context; it
        // is borrowed, so the members must outlive the walk.
        if (sensitive_(key)) return leaf(Json(Phase6bReportRedactor::marker), slot);
        return walk(element, key, slot);
    }

    bool text(const std::string& text, ContextKey contextKey, Slot& slot) {
        // Comparing runs the same text rules, so a reported string must equal the redacted form if
        // there is one, and the original text exactly if there is none.
        std::optional<Json> redacted = redactedText(text, contextKey);
        if (redacted) return leaf(std::move(*redacted), slot);
        if constexpr (Comparing) {
            return slot.is_string() && slot.template get_ref<const std::string&>() == text;
        } else {
            slot = text;
            return true;
        }
    }

    // What the redaction leaves as it is here.
    template <class Value>
    bool leaf(Value&& value, Slot& slot) {
        // Compares by JSON text here, where building would store the value; leaf itself applies no
        // redaction rule, so callers must have decided that the value may pass.
        if constexpr (Comparing) {
            return sameJsonText(slot, value);
        } else {
            slot = std::forward<Value>(value);
            return true;
        }
    }

    // A verdict depends on the key alone, not on depth or value, so one instance can serve the
    // whole walk. JSON embedded in a string is walked by a new Redaction with its own instance.
    RecentKeyVerdicts<isSensitiveReportKey> sensitive_;
};

template <class Value>
Json redacted(const Value& value, ContextKey contextKey) {
    // Starts as null and is replaced by the walk, whose return value carries no information when
    // building.
    Json out;
    Redaction<false>().walk(value, contextKey, out);
    return out;
}

Json redactJson(const Json& value, ContextKey contextKey) { return redacted(value, contextKey); }

// The record must have a receipt, since the reference is dereferenced unchecked; the callers get
// their records from perReceipt, which guarantees it.
Json receiptRow(const Phase6bStageRecord& record) {
    Json row = Json::object();
    row["callName"] = record.exactCall();
    row["transactionHash"] = record.receiptReference()->transactionHash();
    return row;
}

// Visits the records in the order given and skips those without a receipt. The fill callback
// appends to the list itself, so one receipt may yield no row, one row or several.
template <class Fill>
Json perReceipt(const std::vector<Phase6bStageRecord>& stages, Fill fill) {
    Json out = Json::array();
    for (const auto& record : stages) {
        if (record.receiptReference()) fill(out, record, *record.receiptReference());
    }
    return out;
}

Json blocks(const std::vector<Phase6bStageRecord>& stages, bool inclusion) {
    return perReceipt(stages, [inclusion](Json& out, const Phase6bStageRecord& record,
                                          const Phase6bTransactionReceiptRef& receipt) {
        Json row = receiptRow(record);
        const auto& number = inclusion ? receipt.inclusionBlockNumber() : receipt.finalizedBlockNumber();
        const auto& hash = inclusion ? receipt.inclusionBlockHash() : receipt.finalizedBlockHash();
        // A block that is not known yet gives null and not a missing row, so the inclusion and
        // finality lists keep one row per receipt and line up with the transaction hashes.
        row["blockNumber"] = number ? Json(*number) : Json();
        row["blockHash"] = hash ? Json(*hash) : Json();
        out.push_back(std::move(row));
    });
}

// Compares the values as requireReportText returns them and keeps the first of equal ones in its
// place: A, B, A becomes A, B. The comparison is exact, including letter case.
std::vector<std::string> uniqueReportValues(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    for (const auto& value : values) {
        auto trimmed = requireReportText(value, "participatingPublicAddresses");
        if (std::find(out.begin(), out.end(), trimmed) == out.end()) out.push_back(std::move(trimmed));
    }
    return out;
}

std::vector<Phase6bStageRecord> validateAndSortStages(std::vector<Phase6bStageRecord> stages) {
    // Compares every pair before sorting, so a duplicate stage fails whatever its position. An
    // empty list passes.
    for (std::size_t i = 0; i < stages.size(); ++i) {
        for (std::size_t j = i + 1; j < stages.size(); ++j) {
            if (stages[i].stage() == stages[j].stage()) {
                throw ArgumentError("A report cannot contain duplicate lifecycle stages.");
            }
        }
    }
    // Orders by the number in the stage table, not by the order of recording. The lists derived
    // later follow this order.
    std::stable_sort(stages.begin(), stages.end(), [](const Phase6bStageRecord& a, const Phase6bStageRecord& b) {
        return a.definition().number < b.definition().number;
    });
    return stages;
}

// An absent value passes, and so does zero.
void requireNotNegative(const std::optional<std::int64_t>& value, const char* name) {
    if (value && *value < 0) throw ArgumentError(name, "", std::to_string(*value));
}

Json textList(const std::vector<std::string>& texts) {
    Json out = Json::array();
    for (const auto& t : texts) out.push_back(t);
    return out;
}

}  // namespace

namespace detail {

// Three rules in turn: the whole key, a fragment anywhere, then an ending. "userpassword" is
// caught by its ending, while "passwordpolicy" matches none of them and leaves its value to the
// text tests.
bool isSensitiveReportKey(std::string_view key) {
    return predictions::withNormalizedKey(key, [](std::string_view normal) {
        if (std::find(kSensitiveKeys.begin(), kSensitiveKeys.end(), normal) != kSensitiveKeys.end()) return true;
        for (auto word : kSensitiveWords) {
            if (normal.find(word) != std::string_view::npos) return true;
        }
        return normal.ends_with("password") || normal.ends_with("passphrase");
    });
}

bool containsSensitiveLabel(std::string_view text) {
    // Built once, on the first call, and shared by later ones.
    static const std::vector<std::string> labels = expandLabels();
    for (std::size_t start = 0; start < text.size(); ++start) {
        // A label may begin only at a word boundary. "mapping" passes although it contains "pin",
        // while "my_pin" is caught because the underscore is not alphanumeric.
        if (start > 0 && isAlnum(text[start - 1])) continue;
        for (const auto& l : labels) {
            // Written as a subtraction from the text size, which cannot wrap because start is
            // below that size. It also keeps the character loop within the text.
            if (text.size() - start < l.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < l.size() && same; ++k) same = lower(text[start + k]) == l[k];
            const std::size_t end = start + l.size();
            // The label must end at a boundary as well: "PIN: 1" matches, "pinned" does not.
            if (same && (end == text.size() || !isAlnum(text[end]))) return true;
        }
    }
    return false;
}

bool isPublicReportContextKey(std::optional<std::string_view> key) {
    // A value without a key gets no exemption from the private hex test.
    if (!key) return false;
    return predictions::withNormalizedKey(*key, [](std::string_view normal) {
        for (auto suffix : kPublicKeySuffixes) {
            if (normal.ends_with(suffix)) return true;
        }
        return std::find(kPublicKeyNames.begin(), kPublicKeyNames.end(), normal) != kPublicKeyNames.end();
    });
}

Json reportCallNames(const std::vector<Phase6bStageRecord>& stages) {
    Json out = Json::array();
    for (const auto& record : stages) {
        // Selects by live transaction and not by receipt, unlike the other lists here. Call names
        // and transaction hashes may therefore differ in length, so do not pair them by index.
        if (record.isLiveTransaction()) out.push_back(record.exactCall());
    }
    return out;
}

Json reportTransactionHashes(const std::vector<Phase6bStageRecord>& stages) {
    // One hash per receipt, in stage order, with no removal of repeats.
    return perReceipt(stages, [](Json& out, const Phase6bStageRecord&, const Phase6bTransactionReceiptRef& receipt) {
        out.push_back(receipt.transactionHash());
    });
}

Json reportInclusionBlocks(const std::vector<Phase6bStageRecord>& stages) { return blocks(stages, true); }
Json reportFinalityBlocks(const std::vector<Phase6bStageRecord>& stages) { return blocks(stages, false); }

Json reportDispatchResults(const std::vector<Phase6bStageRecord>& stages) {
    // Each row names its call and hash again, so it can be read without the other lists.
    return perReceipt(stages, [](Json& out, const Phase6bStageRecord& record, const Phase6bTransactionReceiptRef& receipt) {
        Json row = receiptRow(record);
        row["dispatchResult"] = receipt.dispatchResult();
        out.push_back(std::move(row));
    });
}

Json reportRelevantEvents(const std::vector<Phase6bStageRecord>& stages) {
    return perReceipt(stages, [](Json& out, const Phase6bStageRecord& record, const Phase6bTransactionReceiptRef& receipt) {
        // One row per event: a receipt with three events gives three rows with the same call and
        // hash, and one without events gives none.
        for (const auto& event : receipt.relevantEvents()) {
            Json row = receiptRow(record);
            row["event"] = event;
            out.push_back(std::move(row));
        }
    });
}

}  // namespace detail

// --- observations

Phase6bBalanceObservation::Phase6bBalanceObservation(std::string publicAddress, BigInt beforeBaseUnits,
                                                     BigInt afterBaseUnits, std::string tokenSymbol)
    : publicAddress_(requireReportText(publicAddress, "publicAddress")),
      before_(std::move(beforeBaseUnits)),
      after_(std::move(afterBaseUnits)),
      tokenSymbol_(std::move(tokenSymbol)) {
    // Checks the member because the parameter has already been moved from. The result is dropped,
    // so the symbol is kept as passed, while the address is stored in the form requireReportText
    // returns.
    requireReportText(tokenSymbol_, "tokenSymbol");
}

Json Phase6bBalanceObservation::toJson() const {
    Json out = Json::object();
    out["publicAddress"] = publicAddress_;
    out["tokenSymbol"] = tokenSymbol_;
    // Amounts are written as decimal text, so large ones do not lose digits in a reader that takes
    // JSON numbers as floating point. The delta is after minus before: from 100 to 75 it is -25.
    out["beforeBaseUnits"] = decimalText(before_);
    out["afterBaseUnits"] = decimalText(after_);
    out["deltaBaseUnits"] = decimalText(deltaBaseUnits());
    return out;
}

Phase6bTreasuryFeeObservation::Phase6bTreasuryFeeObservation(std::string label, std::string before, std::string after,
                                                             std::string detail)
    : label_(requireReportText(label, "label")),
      before_(requireReportText(before, "before")),
      after_(requireReportText(after, "after")),
      detail_(requireReportText(detail, "detail")) {}

Json Phase6bTreasuryFeeObservation::toJson() const {
    Json out = Json::object();
    out["label"] = label_;
    out["before"] = before_;
    out["after"] = after_;
    out["detail"] = detail_;
    return out;
}

// --- endpoint

std::string sanitizePhase6bEndpoint(std::string_view endpoint) {
    const std::string trimmed = requireReportText(endpoint, "endpoint");
    const QUrl url(QString::fromStdString(trimmed), QUrl::StrictMode);
    // Text such as a bare host name and port, with no "//", parses with an empty host and so ends
    // here as the marker instead of raising an error.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return Phase6bReportRedactor::marker;
    const std::string scheme = url.scheme().toStdString();
    std::string host = url.host(QUrl::FullyEncoded).toStdString();
    // QUrl gives an IPv6 host without its brackets. They are put back so that the colons of the
    // address cannot be confused with the one before the port.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    // Rebuilt from the parsed parts and not cut from the input, which leaves out user name,
    // password, path, query and fragment.
    std::string out = scheme + "://" + host;
    const int port = url.port();
    // QUrl reports -1 for an absent port, which the test below excludes. https on 443 drops the
    // port and on 8443 keeps ":8443"; for schemes other than http and https an explicit port is
    // kept whatever its number.
    const int defaultPort = scheme == "http" ? 80 : scheme == "https" ? 443 : -1;
    if (port >= 0 && port != defaultPort) out += ":" + std::to_string(port);
    return out;
}

// --- redactor

Json Phase6bReportRedactor::redactMap(const EvidenceValue::Map& map) {
    Json out;
    // Enters at the object level, as the outermost map stands under no key of its own.
    Redaction<false>().object(map, out);
    return out;
}

Json Phase6bReportRedactor::redact(const EvidenceValue& value, const std::optional<std::string>& contextKey) {
    return redacted(value, contextKey ? ContextKey(*contextKey) : std::nullopt);
}

bool Phase6bReportRedactor::matches(const Json& reported, const Json& value, const std::string& contextKey) {
    // Stops at the first difference and does not build a redacted copy of the whole value.
    return Redaction<true>().walk(value, contextKey, reported);
}

// --- report

Phase6bTestReport::Phase6bTestReport(Args args) : a_(std::move(args)) {
    // Normalized values overwrite the arguments, so fields() and the JSON show the same text. The
    // checks run in sequence and the first failure throws, so no report object comes into being
    // with a field that failed one.
    a_.walletAppVersion = requireReportText(a_.walletAppVersion, "walletAppVersion");
    a_.platform = requireReportText(a_.platform, "platform");
    a_.endpoint = sanitizePhase6bEndpoint(a_.endpoint);
    a_.genesisHash = requireReportText(a_.genesisHash, "genesisHash");
    a_.runtimeSpecName = requireReportText(a_.runtimeSpecName, "runtimeSpecName");
    a_.metadataFingerprint = requireReportText(a_.metadataFingerprint, "metadataFingerprint");
    if (a_.runtimeWasmHash) a_.runtimeWasmHash = requireReportText(*a_.runtimeWasmHash, "runtimeWasmHash");
    a_.testSessionId = requireReportText(a_.testSessionId, "testSessionId");
    a_.participatingPublicAddresses = uniqueReportValues(a_.participatingPublicAddresses);
    // Must precede any use of the per-stage lists, which take their order from this vector and do
    // not sort.
    a_.stages = validateAndSortStages(std::move(a_.stages));
    a_.settlementResult = requireReportText(a_.settlementResult, "settlementResult");
    a_.claimResult = requireReportText(a_.claimResult, "claimResult");
    a_.postStateVerification = requireReportText(a_.postStateVerification, "postStateVerification");
    // Zero is accepted, as for the optional versions below.
    if (a_.runtimeSpecVersion < 0) {
        throw ArgumentError("runtimeSpecVersion", "", std::to_string(a_.runtimeSpecVersion));
    }
    requireNotNegative(a_.transactionVersion, "transactionVersion");
    requireNotNegative(a_.metadataVersion, "metadataVersion");
    requireNotNegative(a_.aiStorageVersion, "aiStorageVersion");
    requireNotNegative(a_.aiPalletIndex, "aiPalletIndex");
    if (a_.participatingPublicAddresses.empty()) {
        throw ArgumentError("At least one participating address is required.");
    }
    // Equal timestamps are accepted; only an end before the start fails.
    if (a_.endTimestamp < a_.startTimestamp) throw ArgumentError("endedAt must not be before startedAt.");
}

std::vector<std::string> Phase6bTestReport::callNames() const {
    // Derived anew from the stages on each call, with the values as the stage records hold them
    // and no redaction applied.
    return reportCallNames(a_.stages).get<std::vector<std::string>>();
}

std::vector<std::string> Phase6bTestReport::transactionHashes() const {
    return reportTransactionHashes(a_.stages).get<std::vector<std::string>>();
}

// The key names are part of the redaction: each becomes the context its value is judged under. A
// new entry that holds a hash needs a key covered by the public key lists, or the hash may come
// out as the marker. Absent optional values appear as null, so the set of keys is the same for
// each report.
EvidenceValue::Map Phase6bTestReport::unredactedJson() const {
    Json balances = Json::array();
    for (const auto& b : a_.balancesBeforeAfter) balances.push_back(b.toJson());
    Json treasury = Json::array();
    for (const auto& t : a_.treasuryAndFeeObservations) treasury.push_back(t.toJson());
    Json stages = Json::array();
    for (const auto& s : a_.stages) stages.push_back(s.toJson());
    return {
        {"walletAppVersion", a_.walletAppVersion},
        {"platform", a_.platform},
        {"endpoint", a_.endpoint},
        {"genesisHash", a_.genesisHash},
        {"runtimeSpecName", a_.runtimeSpecName},
        {"runtimeSpecVersion", Json(a_.runtimeSpecVersion)},
        {"transactionVersion", nullableJson(a_.transactionVersion)},
        {"metadataVersion", nullableJson(a_.metadataVersion)},
        {"metadataFingerprint", a_.metadataFingerprint},
        {"runtimeWasmHash", nullableJson(a_.runtimeWasmHash)},
        {"aiStorageVersion", nullableJson(a_.aiStorageVersion)},
        {"aiPalletIndex", nullableJson(a_.aiPalletIndex)},
        {"testSessionId", a_.testSessionId},
        {"startTimestamp", a_.startTimestamp},
        {"endTimestamp", a_.endTimestamp},
        {"participatingPublicAddresses", textList(a_.participatingPublicAddresses)},
        {"modelId", nullableJson(a_.modelId)},
        {"predictionId", nullableJson(a_.predictionId)},
        {"marketId", nullableJson(a_.marketId)},
        {"callNames", reportCallNames(a_.stages)},
        {"transactionHashes", reportTransactionHashes(a_.stages)},
        {"inclusionBlocks", reportInclusionBlocks(a_.stages)},
        {"finalityBlocks", reportFinalityBlocks(a_.stages)},
        {"dispatchResults", reportDispatchResults(a_.stages)},
        {"relevantEvents", reportRelevantEvents(a_.stages)},
        {"balancesBeforeAfter", std::move(balances)},
        {"yesNoTotalsBeforeAfter", a_.yesNoTotalsBeforeAfter ? a_.yesNoTotalsBeforeAfter->toJson() : Json()},
        {"treasuryAndFeeObservations", std::move(treasury)},
        {"settlementResult", a_.settlementResult},
        {"claimResult", a_.claimResult},
        {"postStateVerification", a_.postStateVerification},
        {"warnings", textList(a_.warnings)},
        {"overallResult", std::string(label(overallResult()))},
        {"batchAutomationAllowed", Json(false)},
        {"stages", std::move(stages)},
        {"additionalEvidence", a_.additionalEvidence},
    };
}

// Redaction is applied to the finished map, so the stage, balance and treasury JSON nested in it
// goes through the same rules as the top-level fields.
Json Phase6bTestReport::toJson() const { return Phase6bReportRedactor::redactMap(unredactedJson()); }

}  // namespace nuv::workspace
