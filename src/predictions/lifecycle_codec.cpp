/*
 * Converts lifecycle records to JSON and back, checking on the way in what the way out takes for
 * granted. The helpers at the top look a member up, check its type and throw FormatError with the
 * key's name. Each nested type has a toJson and a reading counterpart, and the record's own toJson
 * and fromJson are composed of these. Encoding joins the records' compact texts inside an
 * envelope; decoding parses the envelope, rebuilds the records one by one and compares them with
 * each other. The first fault ends a decode with an exception, so a caller never receives part of
 * a journal.
 */
#include "predictions/lifecycle_codec.h"

#include "base/decimal.h"
#include "base/json_text.h"
#include "platform/iso_time.h"
#include "base/utf_text.h"

#include <limits>
#include <set>

namespace nuv::predictions {

namespace {

[[noreturn]] void typeError(std::string_view key, std::string_view expected) {
    throw FormatError("The lifecycle value \"" + std::string(key) + "\" must be " + std::string(expected) + ".");
}

void requireObject(const Json& value, std::string_view what) {
    if (!value.is_object()) typeError(what, "an object");
}

// The member, or null when absent or JSON null.
const Json* optionalMember(const Json& object, std::string_view key) {
    const auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Unlike optionalMember, this returns a JSON null as a value; the caller's type check then refuses
// it with the same message as an absent member.
const Json& requiredMember(const Json& object, std::string_view key, std::string_view expected) {
    const auto it = object.find(std::string(key));
    if (it == object.end()) typeError(key, expected);
    return *it;
}

std::string asString(const Json& value, std::string_view key) {
    if (!value.is_string()) typeError(key, "a string");
    return value.get<std::string>();
}

std::string requiredString(const Json& object, std::string_view key) {
    return asString(requiredMember(object, key, "a string"), key);
}

// Absent and null both give none, but a value of another type throws, so a damaged member is not
// mistaken for a missing one.
std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    const Json* value = optionalMember(object, key);
    if (!value) return std::nullopt;
    return asString(*value, key);
}

bool isInt64(const Json& value) {
    // Tested first because is_number_integer is also true for unsigned values. Without the limit,
    // 9223372036854775808 would pass and turn negative when read as a signed 64-bit integer.
    // Fractional numbers fail both tests.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
    }
    return value.is_number_integer();
}

std::int64_t asInteger(const Json& value, std::string_view key) {
    if (!isInt64(value)) typeError(key, "an integer");
    return value.get<std::int64_t>();
}

std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key) {
    const Json* value = optionalMember(object, key);
    if (!value) return std::nullopt;
    return asInteger(*value, key);
}

const Json& requiredObject(const Json& object, std::string_view key) {
    const Json& value = requiredMember(object, key, "an object");
    requireObject(value, key);
    return value;
}

const Json& requiredArray(const Json& object, std::string_view key) {
    const Json& value = requiredMember(object, key, "an array");
    if (!value.is_array()) typeError(key, "an array");
    return value;
}

// The one form encode writes: "0", or a digit 1-9 followed by digits.
BigInt decimalBigInt(const std::string& text, std::string_view key) {
    // The strict form leaves one text per value: "7" passes, while "07", "+7" and an empty text
    // are refused.
    auto value = parseCanonicalDecimal(text);
    if (!value) typeError(key, "a string of decimal digits without a sign or leading zero");
    return *std::move(value);
}

std::optional<BigInt> optionalBigInt(const Json& object, std::string_view key) {
    const auto text = optionalString(object, key);
    if (!text) return std::nullopt;
    return decimalBigInt(*text, key);
}

std::optional<WallTime> optionalTime(const Json& object, std::string_view key) {
    const auto text = optionalString(object, key);
    if (!text) return std::nullopt;
    return parseIsoText(*text);
}

template <class E>
E enumMember(const Json& object, std::string_view key) {
    // Names match exactly, so "Success" or a name the enum lacks throws; there is no default to
    // fall back on.
    return enumByName<E>(requiredString(object, key));
}

// With the JSON library's default settings a dump throws on invalid UTF-8, so text from plain
// struct members goes through here before it enters a JSON value.
std::string text(const std::string& value) { return validUtf8(value); }

}  // namespace

std::string isoText(WallTime time) { return platform::formatUtcIso(time); }

WallTime parseIsoText(std::string_view value) {
    if (auto time = platform::parseUtcIsoAsWritten(value)) return *time;
    throw FormatError("Invalid date format: " + ArgumentError::quotedValue(std::string(value)));
}

// Supplies the flag that schema 1 records do not carry. Just the two stake calls of AiPredictions
// answer false; an unfamiliar pallet or call answers true and so leans towards verification.
bool legacyCallRequiresPostStateVerification(std::string_view pallet, std::string_view call) {
    return !(pallet == "AiPredictions" &&
             (call == "stake_on_prediction_outcome_side" || call == "unstake_from_prediction_outcome_side"));
}

Json toJson(const BlockReference& block) {
    Json out = Json::object();
    // Written as decimal text because a BigInt can exceed what a 64-bit JSON number holds;
    // decimalBigInt reads it back.
    out["number"] = scale::toDecimal(block.number);
    out["hash"] = text(block.hash);
    return out;
}

Json toJson(const LifecycleRelevantEvent& event) {
    Json out = Json::object();
    out["pallet"] = event.pallet();
    out["event"] = event.event();
    out["fields"] = event.fields();
    return out;
}

Json toJson(const DecodedModuleError& error) {
    Json out = Json::object();
    out["pallet"] = text(error.pallet);
    out["error"] = text(error.error);
    // Left out when unknown, whereas errorBytes and docs are written even when empty. The reader
    // takes all three as optional.
    if (error.palletIndex) out["palletIndex"] = *error.palletIndex;
    out["errorBytes"] = error.errorBytes;
    Json docs = Json::array();
    for (const auto& line : error.docs) docs.push_back(text(line));
    out["docs"] = std::move(docs);
    return out;
}

Json toJson(const RuntimeDispatchError& error) {
    Json out = Json::object();
    out["kind"] = text(error.kind);
    if (error.moduleError) out["moduleError"] = toJson(*error.moduleError);
    if (error.safeDetails) out["safeDetails"] = text(*error.safeDetails);
    return out;
}

Json toJson(const SudoDispatchResult& result) {
    Json out = Json::object();
    out["status"] = enumName(result.status());
    if (result.error()) out["error"] = toJson(*result.error());
    return out;
}

Json toJson(const TransactionDispatchResult& result) {
    Json out = Json::object();
    out["status"] = enumName(result.status());
    if (result.systemError()) out["systemError"] = toJson(*result.systemError());
    if (result.sudoResult()) out["sudoResult"] = toJson(*result.sudoResult());
    return out;
}

Json toJson(const PostStateVerification& verification) {
    Json out = Json::object();
    out["status"] = enumName(verification.status());
    if (verification.checkedAt()) out["checkedAt"] = isoText(*verification.checkedAt());
    // Written even when there is nothing in it, since postStateVerificationFromJson requires the
    // object.
    out["details"] = verification.details();
    return out;
}

Json TransactionLifecycleRecord::toJson() const {
    const Fields& f = s_->fields;
    Json out = Json::object();
    // A record read from an older schema goes out under the current number, so what fromJson
    // derived for it, such as the verification flag, is from then on stored explicitly.
    out["schemaVersion"] = kLifecycleSchemaVersion;
    out["id"] = f.id;
    out["intentKey"] = f.intentKey;
    out["state"] = enumName(f.state);
    out["pallet"] = f.pallet;
    out["call"] = f.call;
    out["argumentsSummary"] = f.argumentsSummary;
    out["signer"] = f.signer;
    out["createdAt"] = isoText(f.createdAt);
    out["requiresPostStateVerification"] = f.requiresPostStateVerification;
    // The optional members from here on are omitted when unset, not written as null; fromJson
    // reads either form as none.
    if (f.nonce) out["nonce"] = scale::toDecimal(*f.nonce);
    if (f.genesisHash) out["genesisHash"] = *f.genesisHash;
    if (f.mortalityReferenceBlock) out["mortalityReferenceBlock"] = scale::toDecimal(*f.mortalityReferenceBlock);
    if (f.mortalityPeriod) out["mortalityPeriod"] = *f.mortalityPeriod;
    if (f.txHash) out["txHash"] = *f.txHash;
    if (f.submittedAt) out["submittedAt"] = isoText(*f.submittedAt);
    // The namespace is spelled out because, inside this member function, a plain toJson would find
    // the member and hide the free overloads.
    if (f.inclusionBlock) out["inclusionBlock"] = predictions::toJson(*f.inclusionBlock);
    if (f.finalityBlock) out["finalityBlock"] = predictions::toJson(*f.finalityBlock);
    if (f.dispatchResult) out["dispatchResult"] = predictions::toJson(*f.dispatchResult);
    if (f.decodedModuleError) out["decodedModuleError"] = predictions::toJson(*f.decodedModuleError);
    // The array is present even without events, because fromJson refuses a record that lacks it.
    Json events = Json::array();
    for (const auto& event : f.relevantEvents) events.push_back(predictions::toJson(event));
    out["relevantEvents"] = std::move(events);
    out["postStateVerification"] = predictions::toJson(f.postStateVerification);
    return out;
}

BlockReference blockReferenceFromJson(const Json& object) {
    requireObject(object, "block reference");
    // The number must be a string: a JSON number such as 1200 is refused although its value would
    // fit.
    return {decimalBigInt(requiredString(object, "number"), "number"), requiredString(object, "hash")};
}

LifecycleRelevantEvent relevantEventFromJson(const Json& object) {
    requireObject(object, "relevant event");
    return LifecycleRelevantEvent(requiredString(object, "pallet"), requiredString(object, "event"),
                                  requiredObject(object, "fields"));
}

DecodedModuleError moduleErrorFromJson(const Json& object) {
    requireObject(object, "module error");
    DecodedModuleError error;
    error.pallet = requiredString(object, "pallet");
    error.error = requiredString(object, "error");
    error.palletIndex = optionalInteger(object, "palletIndex");
    // Absent or null leaves the list empty, but a single element that is no integer refuses the
    // whole record.
    if (const Json* bytes = optionalMember(object, "errorBytes")) {
        if (!bytes->is_array()) typeError("errorBytes", "an array");
        for (const auto& b : *bytes) error.errorBytes.push_back(asInteger(b, "errorBytes"));
    }
    if (const Json* docs = optionalMember(object, "docs")) {
        if (!docs->is_array()) typeError("docs", "an array");
        for (const auto& line : *docs) error.docs.push_back(asString(line, "docs"));
    }
    return error;
}

RuntimeDispatchError dispatchErrorFromJson(const Json& object) {
    requireObject(object, "dispatch error");
    RuntimeDispatchError error;
    error.kind = requiredString(object, "kind");
    if (const Json* module = optionalMember(object, "moduleError")) error.moduleError = moduleErrorFromJson(*module);
    error.safeDetails = optionalString(object, "safeDetails");
    return error;
}

SudoDispatchResult sudoResultFromJson(const Json& object) {
    requireObject(object, "sudo result");
    const auto status = enumMember<DispatchResultStatus>(object, "status");
    const Json* error = optionalMember(object, "error");
    // The failure branch below dereferences error without a test of its own, so the shape has to
    // be checked first.
    if (auto problem = SudoDispatchResult::shapeError(status, error != nullptr)) throw FormatError(*problem);
    if (status == DispatchResultStatus::failure) return SudoDispatchResult::failure(dispatchErrorFromJson(*error));
    return status == DispatchResultStatus::success ? SudoDispatchResult::success() : SudoDispatchResult::unknown();
}

TransactionDispatchResult dispatchResultFromJson(const Json& object) {
    requireObject(object, "dispatch result");
    const auto status = enumMember<DispatchResultStatus>(object, "status");
    std::optional<RuntimeDispatchError> systemError;
    std::optional<SudoDispatchResult> sudoResult;
    if (const Json* value = optionalMember(object, "systemError")) systemError = dispatchErrorFromJson(*value);
    if (const Json* value = optionalMember(object, "sudoResult")) sudoResult = sudoResultFromJson(*value);
    // The nested result is decoded before the shape check because the check takes its status along
    // with the outer one; none stands for a dispatch without a Sudo result.
    const auto sudoStatus = sudoResult ? std::optional(sudoResult->status()) : std::nullopt;
    if (auto problem = TransactionDispatchResult::shapeError(status, systemError.has_value(), sudoStatus)) {
        throw FormatError(*problem);
    }
    return TransactionDispatchResult(status, std::move(systemError), std::move(sudoResult));
}

PostStateVerification postStateVerificationFromJson(const Json& object) {
    requireObject(object, "postStateVerification");
    const auto status = enumMember<PostStateVerificationStatus>(object, "status");
    const auto checkedAt = optionalTime(object, "checkedAt");
    return PostStateVerification(status, checkedAt, requiredObject(object, "details"));
}

// Rebuilds a record in an order that matters: the schema version decides how the verification flag
// is found, the flag and the post-state decide whether an old success still stands, and the intent
// is derived again from the stored parts before its key is accepted. The remaining members are
// independent of each other.
TransactionLifecycleRecord TransactionLifecycleRecord::fromJson(const Json& object) {
    requireObject(object, "record");
    const auto schema = object.find("schemaVersion");
    // The order of the tests matters: isInt64 runs before get, which would throw the library's own
    // exception on a text and could wrap a large unsigned number. Versions below 1 and above the
    // current one are both refused.
    if (schema == object.end() || !isInt64(*schema) || schema->get<std::int64_t>() < 1 ||
        schema->get<std::int64_t>() > kLifecycleSchemaVersion) {
        throw FormatError("Unsupported transaction record schema.");
    }
    const std::int64_t version = schema->get<std::int64_t>();

    Fields f;
    f.state = enumMember<TransactionLifecycleState>(object, "state");
    f.pallet = requiredString(object, "pallet");
    f.call = requiredString(object, "call");
    if (version == 1) {
        f.requiresPostStateVerification = legacyCallRequiresPostStateVerification(f.pallet, f.call);
    } else {
        // From schema 2 on the flag must be present; a missing one is an error and is not derived
        // from the call.
        const Json& flag = requiredMember(object, "requiresPostStateVerification", "a boolean");
        if (!flag.is_boolean()) typeError("requiresPostStateVerification", "a boolean");
        f.requiresPostStateVerification = flag.get<bool>();
    }
    // Read ahead of the other members because the check of old successes below needs its status.
    f.postStateVerification = postStateVerificationFromJson(requiredObject(object, "postStateVerification"));

    f.signer = requiredString(object, "signer");
    // Redacts the stored arguments again and hashes them with pallet, call and signer. If one of
    // these was altered in the store, say the signer alone, the derived key differs from the
    // stored one and the record is refused. The key covers these four and nothing else in the
    // record.
    const TransactionIntent intent(f.pallet, f.call, requiredObject(object, "argumentsSummary"), f.signer);
    if (intent.intentKey() != requiredString(object, "intentKey")) {
        throw FormatError("Persisted transaction intent key does not match its evidence.");
    }
    f.argumentsSummary = intent.arguments();  // redacted by the intent

    // Early schemas could mark a success whose post-state was never confirmed:
    // such a success must be verified again.
    if (version <= 2 && f.state == TransactionLifecycleState::succeeded && f.requiresPostStateVerification &&
        f.postStateVerification.status() != PostStateVerificationStatus::confirmed) {
        // A schema 1 payout claim stored as succeeded but unconfirmed has its flag derived as true
        // and lands here; a schema 1 stake derives false and stays succeeded. From schema 3 on the
        // stored state is taken as it is.
        f.state = TransactionLifecycleState::unknownNeedsVerification;
    }

    f.id = requiredString(object, "id");
    f.intentKey = intent.intentKey();
    f.createdAt = parseIsoText(requiredString(object, "createdAt"));
    f.nonce = optionalBigInt(object, "nonce");
    f.genesisHash = optionalString(object, "genesisHash");
    f.mortalityReferenceBlock = optionalBigInt(object, "mortalityReferenceBlock");
    f.mortalityPeriod = optionalInteger(object, "mortalityPeriod");
    f.txHash = optionalString(object, "txHash");
    f.submittedAt = optionalTime(object, "submittedAt");
    if (const Json* value = optionalMember(object, "inclusionBlock")) f.inclusionBlock = blockReferenceFromJson(*value);
    if (const Json* value = optionalMember(object, "finalityBlock")) f.finalityBlock = blockReferenceFromJson(*value);
    if (const Json* value = optionalMember(object, "dispatchResult")) f.dispatchResult = dispatchResultFromJson(*value);
    if (const Json* value = optionalMember(object, "decodedModuleError")) {
        f.decodedModuleError = moduleErrorFromJson(*value);
    }
    for (const auto& event : requiredArray(object, "relevantEvents")) {
        f.relevantEvents.push_back(relevantEventFromJson(event));
    }
    // The tag may be passed only because argumentsSummary was taken from the intent, which has
    // redacted it; raw arguments must not come this way.
    return TransactionLifecycleRecord(std::move(f), ArgumentsAreSafe{});
}

std::string TransactionLifecycleCodec::encode(const std::vector<TransactionLifecycleRecord>& records) {
    // The compact dump of {"schemaVersion":4,"records":[...]}, from each
    // record's own compact text.
    std::size_t size = 64;
    // The one extra character is the comma. With a one-digit version the envelope takes 32
    // characters, so the initial 64 covers it; a low estimate would cost only a reallocation.
    for (const auto& record : records) size += record.compactJson().size() + 1;
    std::string out;
    out.reserve(size);
    // Key names, their order and the lack of white space are part of the format, since decode
    // accepts only text in the form written here.
    out += R"({"schemaVersion":)" + std::to_string(kLifecycleSchemaVersion) + R"(,"records":[)";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i) out += ',';
        out += records[i].compactJson();
    }
    out += "]}";
    return out;
}

std::vector<TransactionLifecycleRecord> TransactionLifecycleCodec::decode(std::string_view value) {
    // Only as encode writes it, and never deeper than a JSON reader allows.
    const Json envelope = readJsonText(value, {.asWritten = true});
    if (!envelope.is_object()) typeError("journal", "an object");
    // The envelope has its own version beside the one in each record, and the two are checked
    // separately: a supported envelope does not admit a record with an unsupported schema.
    const auto schema = envelope.find("schemaVersion");
    if (schema == envelope.end() || !isInt64(*schema) || schema->get<std::int64_t>() < 1 ||
        schema->get<std::int64_t>() > kLifecycleSchemaVersion) {
        throw FormatError("Unsupported lifecycle journal schema.");
    }
    std::vector<TransactionLifecycleRecord> records;
    // The journal holds one record per id, and one unresolved record per
    // intent (a second attempt is refused while one is unresolved): either
    // twice would count one transaction twice.
    std::set<std::string, std::less<>> ids, unresolvedIntents;
    for (const auto& element : requiredArray(envelope, "records")) {
        requireObject(element, "record");
        records.push_back(TransactionLifecycleRecord::fromJson(element));
        // Refers into the vector, so it holds only until the next push_back; it is not used beyond
        // this pass of the loop.
        const TransactionLifecycleRecord& record = records.back();
        if (!ids.insert(record.id()).second) {
            throw FormatError("The lifecycle journal holds two records with the id " + record.id() + ".");
        }
        // The key is inserted only for an unresolved record, so several resolved attempts of one
        // intent may stand beside one unresolved attempt; a second unresolved one makes the insert
        // fail and refuses the journal.
        if (record.protectsAgainstDuplicate() && !unresolvedIntents.insert(record.intentKey()).second) {
            throw FormatError("The lifecycle journal holds two unresolved records with the intent key " +
                              record.intentKey() + ".");
        }
    }
    return records;
}

}  // namespace nuv::predictions
