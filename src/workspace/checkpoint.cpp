#include "workspace/checkpoint.h"

#include "base/json_object_builder.h"
#include "base/json_text.h"
#include "base/keyed_hash.h"
#include "wallet/text.h"
#include "workspace/evidence_guards.h"
#include "workspace/strict_json.h"
#include "workspace/test_report.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace nuv::workspace {

using namespace detail;

namespace {

[[noreturn]] void refuse(const char* text) { throw FormatError(text); }

Json balanceJson(const Phase6bBalanceMap& balances) {
    JsonObjectBuilder out;
    for (const auto& [address, amount] : balances) out[address] = decimalText(amount);
    return out.take();
}

// Each address's first balance, found at once: a restored checkpoint may
// name many participants.
class BalanceIndex {
public:
    explicit BalanceIndex(const Phase6bBalanceMap& balances) : entries_(balances.size()) {
        for (const auto& [address, amount] : balances) byAddress_.try_emplace(address, &amount);
    }
    const BigInt* of(const std::string& address) const {
        const auto it = byAddress_.find(address);
        return it == byAddress_.end() ? nullptr : it->second;
    }
    // One balance for each participant, and none besides.
    bool coversExactly(const std::vector<std::string>& participants) const {
        return entries_ == participants.size() &&
               std::all_of(participants.begin(), participants.end(),
                           [&](const std::string& p) { return of(p) != nullptr; });
    }

private:
    std::size_t entries_;
    std::unordered_map<std::string_view, const BigInt*, KeyedTextHash, std::equal_to<>> byAddress_;
};

// Report values are compared after the report's own redaction, so a valid
// session compares equal to the report made from it whatever the redactor
// withheld.
Json asReported(const char* key, Json value) {
    return Phase6bReportRedactor::redact(EvidenceValue(std::move(value)), std::string(key));
}

Json stageListJson(const std::vector<Phase6bStageRecord>& records) {
    Json out = Json::array();
    for (const auto& r : records) out.push_back(r.toJson());
    return out;
}

void validateReportObject(const Json& copy) {
    const Json& map = strictMap(
        copy, "completed report snapshot",
        {"walletAppVersion", "platform", "endpoint", "genesisHash", "runtimeSpecName", "runtimeSpecVersion",
         "transactionVersion", "metadataVersion", "metadataFingerprint", "runtimeWasmHash", "aiStorageVersion",
         "aiPalletIndex", "testSessionId", "startTimestamp", "endTimestamp", "participatingPublicAddresses", "modelId",
         "predictionId", "marketId", "callNames", "transactionHashes", "inclusionBlocks", "finalityBlocks",
         "dispatchResults", "relevantEvents", "balancesBeforeAfter", "yesNoTotalsBeforeAfter",
         "treasuryAndFeeObservations", "settlementResult", "claimResult", "postStateVerification", "warnings",
         "overallResult", "batchAutomationAllowed", "stages", "additionalEvidence"});
    for (const char* key : {"walletAppVersion", "platform", "endpoint", "genesisHash", "runtimeSpecName",
                            "metadataFingerprint", "testSessionId", "settlementResult", "claimResult",
                            "postStateVerification", "overallResult"}) {
        requiredString(map, key);
    }
    requiredNonNegativeInt(map, "runtimeSpecVersion");
    for (const char* key : {"transactionVersion", "metadataVersion", "aiStorageVersion", "aiPalletIndex"}) {
        nullableNonNegativeInt(map, key);
    }
    nullableString(map, "runtimeWasmHash");
    for (const char* key : {"modelId", "predictionId", "marketId"}) nullableDecimalId(map, key);
    requiredDateTime(map, "startTimestamp");
    if (!nullableDateTime(map, "endTimestamp")) refuse("A completed report snapshot requires an end timestamp.");
    for (const char* key : {"participatingPublicAddresses", "callNames", "transactionHashes", "warnings"}) {
        stringList(map.at(key), key);
    }
    for (const char* key : {"inclusionBlocks", "finalityBlocks", "dispatchResults", "relevantEvents"}) {
        for (const auto& element : objectList(map.at(key), key)) publicJsonMap(element, key);
    }
    for (const auto& element : objectList(map.at("balancesBeforeAfter"), "balancesBeforeAfter")) {
        const Json& entry = strictMap(element, "report balance observation",
                                     {"publicAddress", "tokenSymbol", "beforeBaseUnits", "afterBaseUnits",
                                      "deltaBaseUnits"});
        requiredString(entry, "publicAddress");
        requiredString(entry, "tokenSymbol");
        BigInt amounts[3];
        int i = 0;
        for (const char* key : {"beforeBaseUnits", "afterBaseUnits", "deltaBaseUnits"}) {
            const Json& v = entry.at(key);
            std::optional<BigInt> amount;
            if (v.is_string()) amount = signedDecimalValue(v.get_ref<const std::string&>());
            if (!amount) throw FormatError(std::string(key) + " must be a decimal integer string.");
            amounts[i++] = *std::move(amount);
        }
        if (amounts[2] != amounts[1] - amounts[0]) refuse("Persisted balance delta is inconsistent.");
    }
    if (!map.at("yesNoTotalsBeforeAfter").is_null()) {
        Phase6bPersistedMarketTotals::fromJson(map.at("yesNoTotalsBeforeAfter"));
    }
    for (const auto& element : objectList(map.at("treasuryAndFeeObservations"), "treasuryAndFeeObservations")) {
        const Json& entry = strictMap(element, "treasury/fee observation", {"label", "before", "after", "detail"});
        for (const char* key : {"label", "before", "after", "detail"}) requiredString(entry, key);
    }
    std::vector<Phase6bStageRecord> stages;
    for (const auto& element : objectList(map.at("stages"), "stages")) {
        stages.push_back(Phase6bStageRecord::fromJson(element));
    }
    if (label(aggregatePhase6bTestOutcome(stages)) != map.at("overallResult").get<std::string>()) {
        refuse("Completed report overall result is inconsistent.");
    }
    if (requiredBool(map, "batchAutomationAllowed")) refuse("Completed report batch policy is inconsistent.");
    publicJsonMap(map.at("additionalEvidence"), "additionalEvidence");
    // The copy itself passed the guards as it was made (copyPublicJsonValue).
}

}  // namespace

// --- pending call evidence

Phase6bPendingCallEvidence::Phase6bPendingCallEvidence(Args args)
    : recordId_(requireReportText(args.recordId, "recordId")),
      callName_(requireReportText(args.callName, "callName")),
      callPath_(requireReportText(args.callPath, "callPath")),
      arguments_(normalizePublicJsonMap(args.arguments)),
      feeBaseUnits_(std::move(args.feeBaseUnits)),
      typedConfirmation_(std::move(args.typedConfirmation)) {
    validateSingleLiveCall(callPath_, 1);
    const bool endsWithName = callPath_.size() > callName_.size() &&
                              callPath_.compare(callPath_.size() - callName_.size(), callName_.size(), callName_) == 0;
    const std::string_view head =
        endsWithName ? std::string_view(callPath_).substr(0, callPath_.size() - callName_.size()) : std::string_view();
    if (!endsWithName || !(head.ends_with(".") || head.ends_with("::"))) {
        throw ArgumentError("callPath must end with the exact callName.");
    }
    if (feeBaseUnits_ && *feeBaseUnits_ < 0) {
        throw ArgumentError("feeBaseUnits", "Must not be negative", decimalText(*feeBaseUnits_));
    }
    if (typedConfirmation_ && wallet::trimWhitespace(*typedConfirmation_).empty()) {
        throw ArgumentError("typedConfirmation", "Must be null or non-empty",
                            ArgumentError::quotedValue(*typedConfirmation_));
    }
}

Json Phase6bPendingCallEvidence::toJson() const {
    Json out = Json::object();
    out["recordId"] = recordId_;
    out["callName"] = callName_;
    out["callPath"] = callPath_;
    out["arguments"] = arguments_;
    out["feeBaseUnits"] = feeBaseUnits_ ? Json(decimalText(*feeBaseUnits_)) : Json();
    out["typedConfirmation"] = nullableJson(typedConfirmation_);
    return out;
}

Phase6bPendingCallEvidence Phase6bPendingCallEvidence::fromJson(const Json& value) {
    const Json& map = strictMap(value, "pending call evidence",
                               {"recordId", "callName", "callPath", "arguments", "feeBaseUnits", "typedConfirmation"});
    auto recordId = requiredString(map, "recordId");
    auto callName = requiredString(map, "callName");
    auto callPath = requiredString(map, "callPath");
    const Json arguments = publicJsonMap(map.at("arguments"), "arguments");
    std::optional<BigInt> fee;
    if (!map.at("feeBaseUnits").is_null()) fee = requiredBigInt(map, "feeBaseUnits");
    auto confirmation = nullableString(map, "typedConfirmation");
    EvidenceValue::Map argumentMap;
    for (const auto& [key, element] : arguments.items()) argumentMap.emplace_back(key, element);
    return Phase6bPendingCallEvidence({.arguments = std::move(argumentMap),
                                       .callName = std::move(callName),
                                       .callPath = std::move(callPath),
                                       .feeBaseUnits = std::move(fee),
                                       .recordId = std::move(recordId),
                                       .typedConfirmation = std::move(confirmation)});
}

// --- completed report snapshot

Phase6bCompletedReportSnapshot Phase6bCompletedReportSnapshot::fromJson(const Json& value) {
    Json copy = copyPublicJsonValue(value, "completedReport");
    validateReportObject(copy);
    return Phase6bCompletedReportSnapshot(std::move(copy));
}

Json Phase6bCompletedReportSnapshot::toJson() const { return copyPublicJsonValue(map_, "completedReport"); }

// --- checkpoint

Phase6bTestSessionCheckpoint::Phase6bTestSessionCheckpoint(Args args) : a_(std::move(args)) { validate(); }

void Phase6bTestSessionCheckpoint::validate() const {
    const auto& session = a_.session;
    const auto& participants = session.participatingPublicAddresses();
    if (a_.savedAt < session.startedAt()) {
        throw ArgumentError("savedAt", "Must not be before the session start", utcIsoText(a_.savedAt));
    }
    if (session.isFinished() && a_.savedAt < *session.endedAt()) {
        throw ArgumentError("savedAt", "Must not be before the completed session end", utcIsoText(a_.savedAt));
    }
    const BalanceIndex starting(a_.startingBalances), latest(a_.latestBalances);
    if (!starting.coversExactly(participants) || !latest.coversExactly(participants)) {
        refuse("Checkpoint balances must contain exactly every participant.");
    }
    for (const auto* balances : {&a_.startingBalances, &a_.latestBalances}) {
        for (const auto& [address, amount] : *balances) {
            if (amount < 0) refuse("Checkpoint balances cannot be negative.");
        }
    }
    const std::pair<const char*, const std::optional<std::string>*> ids[] = {
        {"modelId", &a_.modelId}, {"predictionId", &a_.predictionId}, {"marketId", &a_.marketId}};
    for (const auto& [name, id] : ids) {
        if (*id && !isDecimalText(**id)) throw FormatError(std::string(name) + " must be a non-negative decimal ID.");
    }

    auto passed = [&](Phase6bTestStage stage) {
        return std::any_of(session.records().begin(), session.records().end(), [&](const Phase6bStageRecord& r) {
            return r.stage() == stage && r.result() == Phase6bTestOutcome::pass;
        });
    };
    using S = Phase6bTestStage;
    if (passed(S::onboardModel) && !a_.modelId) refuse("A passed onboarding stage requires a persisted model ID.");
    if (passed(S::createPrediction) && !a_.predictionId) {
        refuse("A passed prediction stage requires a persisted prediction ID.");
    }
    if (passed(S::createOrTokenizeMarket) && !a_.marketId) refuse("A passed market stage requires a persisted market ID.");
    if (passed(S::stakeYesFromAccountA) && (!a_.marketTotals || !a_.baselineMarket || !a_.latestMarket)) {
        refuse("A passed staking stage requires persisted market baselines.");
    }
    if (passed(S::verifyFinalBalancesAndTreasury) && (!a_.latestMarket || !a_.claimPosition)) {
        refuse("Final verification requires persisted market and claim evidence.");
    }

    for (const auto* market : {&a_.baselineMarket, &a_.latestMarket}) {
        if (!*market) continue;
        if (a_.marketId && decimalText((*market)->tokenId()) != *a_.marketId) {
            refuse("Persisted market evidence does not match the session market ID.");
        }
        if (a_.predictionId && decimalText((*market)->predictionId()) != *a_.predictionId) {
            refuse("Persisted market evidence does not match the prediction ID.");
        }
    }
    if (a_.baselineMarket && a_.latestMarket &&
        (a_.baselineMarket->tokenId() != a_.latestMarket->tokenId() ||
         a_.baselineMarket->predictionId() != a_.latestMarket->predictionId())) {
        refuse("Baseline and latest market evidence identify different markets.");
    }
    if (a_.claimPosition) {
        const auto& claim = *a_.claimPosition;
        if (std::find(participants.begin(), participants.end(), claim.account()) == participants.end()) {
            refuse("Claim evidence must belong to a participating public address.");
        }
        if (a_.marketId && decimalText(claim.tokenId()) != *a_.marketId) {
            refuse("Claim evidence does not match the session market ID.");
        }
        if (a_.predictionId && decimalText(claim.predictionId()) != *a_.predictionId) {
            refuse("Claim evidence does not match the session prediction ID.");
        }
    }
    std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> pendingIds;
    for (const auto& call : a_.pendingCalls) {
        if (!pendingIds.insert(call.recordId()).second) refuse("Pending transaction IDs must be unique.");
    }
    if (session.isFinished() && !a_.pendingCalls.empty()) {
        refuse("A finished session cannot retain pending transaction evidence.");
    }
    if (session.isFinished() && !session.isComplete()) refuse("A finished session must contain every lifecycle stage.");
    if (a_.completedReport.has_value() != session.isFinished()) {
        refuse("Only a finished session may contain its immutable completed report.");
    }
    if (!a_.completedReport) return;

    const Json& report = a_.completedReport->map();
    const auto& records = session.records();
    const bool sameIdentity =
        report.at("testSessionId") == asReported("testSessionId", session.testSessionId()) &&
        report.at("startTimestamp") == asReported("startTimestamp", utcIsoText(session.startedAt())) &&
        report.at("endTimestamp") == asReported("endTimestamp", utcIsoText(*session.endedAt())) &&
        Phase6bReportRedactor::matches(report.at("stages"), stageListJson(records), "stages");
    if (!sameIdentity) refuse("Completed report snapshot does not match its test session.");

    Json balances = Json::array();
    for (const auto& p : participants) {
        const BigInt& before = *starting.of(p);
        const BigInt& after = *latest.of(p);
        Json row = Json::object();
        row["publicAddress"] = p;
        row["tokenSymbol"] = "NUVT";
        row["beforeBaseUnits"] = decimalText(before);
        row["afterBaseUnits"] = decimalText(after);
        row["deltaBaseUnits"] = decimalText(after - before);
        balances.push_back(std::move(row));
    }
    bool allVerified = !records.empty();
    for (const auto& r : records) allVerified = allVerified && r.chainStateVerification().verified();

    const std::pair<const char*, Json> equivalent[] = {
        {"participatingPublicAddresses", Json(participants)},
        {"balancesBeforeAfter", std::move(balances)},
        {"yesNoTotalsBeforeAfter", a_.marketTotals ? a_.marketTotals->toJson() : Json()},
        {"callNames", reportCallNames(records)},
        {"transactionHashes", reportTransactionHashes(records)},
        {"inclusionBlocks", reportInclusionBlocks(records)},
        {"finalityBlocks", reportFinalityBlocks(records)},
        {"dispatchResults", reportDispatchResults(records)},
        {"relevantEvents", reportRelevantEvents(records)},
    };
    const std::pair<const char*, Json> equal[] = {
        {"modelId", nullableJson(a_.modelId)},
        {"predictionId", nullableJson(a_.predictionId)},
        {"marketId", nullableJson(a_.marketId)},
        {"settlementResult", a_.latestMarket ? a_.latestMarket->settlementStatus() : "Not completed"},
        {"claimResult", a_.claimPosition && a_.claimPosition->claimed() ? "Claimed" : "Not completed"},
        {"postStateVerification", allVerified ? "All recorded stages have canonical/local export verification."
                                              : "Session has incomplete post-state verification."},
    };
    auto conflict = [] { refuse("Completed report snapshot conflicts with checkpoint evidence."); };
    // In the order the report lists them.
    if (!publicJsonEquivalent(report.at("participatingPublicAddresses"),
                              asReported("participatingPublicAddresses", equivalent[0].second))) {
        conflict();
    }
    for (int i = 0; i < 3; ++i) {
        if (report.at(equal[i].first) != asReported(equal[i].first, equal[i].second)) conflict();
    }
    for (int i = 1; i < 9; ++i) {
        if (!publicJsonEquivalent(report.at(equivalent[i].first), asReported(equivalent[i].first, equivalent[i].second))) {
            conflict();
        }
    }
    for (int i = 3; i < 6; ++i) {
        if (report.at(equal[i].first) != asReported(equal[i].first, equal[i].second)) conflict();
    }
}

Json Phase6bTestSessionCheckpoint::toJson() const {
    Json balances = Json::object();
    balances["starting"] = balanceJson(a_.startingBalances);
    balances["latest"] = balanceJson(a_.latestBalances);
    Json identifiers = Json::object();
    identifiers["modelId"] = nullableJson(a_.modelId);
    identifiers["predictionId"] = nullableJson(a_.predictionId);
    identifiers["marketId"] = nullableJson(a_.marketId);
    Json evidence = Json::object();
    evidence["totals"] = a_.marketTotals ? a_.marketTotals->toJson() : Json();
    evidence["baselineMarket"] = a_.baselineMarket ? a_.baselineMarket->toJson() : Json();
    evidence["latestMarket"] = a_.latestMarket ? a_.latestMarket->toJson() : Json();
    evidence["claimPosition"] = a_.claimPosition ? a_.claimPosition->toJson() : Json();
    Json pending = Json::array();
    for (const auto& call : a_.pendingCalls) pending.push_back(call.toJson());
    Json out = Json::object();
    out["schemaVersion"] = 1;
    out["publicDataOnly"] = true;
    out["savedAt"] = utcIsoText(a_.savedAt);
    out["session"] = a_.session.toJson();
    out["balances"] = std::move(balances);
    out["identifiers"] = std::move(identifiers);
    out["marketEvidence"] = std::move(evidence);
    out["pendingCalls"] = std::move(pending);
    out["completedReport"] = a_.completedReport ? a_.completedReport->toJson() : Json();
    return out;
}

Phase6bTestSessionCheckpoint Phase6bTestSessionCheckpoint::fromJson(const Json& value) {
    const Json& map = strictMap(value, "session checkpoint",
                               {"schemaVersion", "publicDataOnly", "savedAt", "session", "balances", "identifiers",
                                "marketEvidence", "pendingCalls", "completedReport"});
    if (requiredInt(map, "schemaVersion") != 1) refuse("Unsupported session checkpoint schema.");
    if (!requiredBool(map, "publicDataOnly")) refuse("A session checkpoint must be marked public-data-only.");
    const Json& balances = strictMap(map.at("balances"), "checkpoint balances", {"starting", "latest"});
    const Json& identifiers =
        strictMap(map.at("identifiers"), "checkpoint identifiers", {"modelId", "predictionId", "marketId"});
    const Json& evidence = strictMap(map.at("marketEvidence"), "checkpoint market evidence",
                                    {"totals", "baselineMarket", "latestMarket", "claimPosition"});
    const auto savedAt = requiredDateTime(map, "savedAt");
    auto session = Phase6bTestSession::fromJson(map.at("session"));
    auto starting = bigIntMap(balances.at("starting"), "starting balances");
    auto latest = bigIntMap(balances.at("latest"), "latest balances");
    auto modelId = nullableDecimalId(identifiers, "modelId");
    auto predictionId = nullableDecimalId(identifiers, "predictionId");
    auto marketId = nullableDecimalId(identifiers, "marketId");
    std::optional<Phase6bPersistedMarketTotals> totals;
    if (!evidence.at("totals").is_null()) totals = Phase6bPersistedMarketTotals::fromJson(evidence.at("totals"));
    std::optional<Phase6bPersistedMarketEvidence> baseline, latestMarket;
    if (!evidence.at("baselineMarket").is_null()) {
        baseline = Phase6bPersistedMarketEvidence::fromJson(evidence.at("baselineMarket"));
    }
    if (!evidence.at("latestMarket").is_null()) {
        latestMarket = Phase6bPersistedMarketEvidence::fromJson(evidence.at("latestMarket"));
    }
    std::optional<Phase6bPersistedPositionEvidence> claim;
    if (!evidence.at("claimPosition").is_null()) {
        claim = Phase6bPersistedPositionEvidence::fromJson(evidence.at("claimPosition"));
    }
    std::vector<Phase6bPendingCallEvidence> pending;
    for (const auto& element : objectList(map.at("pendingCalls"), "pendingCalls")) {
        pending.push_back(Phase6bPendingCallEvidence::fromJson(element));
    }
    std::optional<Phase6bCompletedReportSnapshot> report;
    if (!map.at("completedReport").is_null()) report = Phase6bCompletedReportSnapshot::fromJson(map.at("completedReport"));
    return Phase6bTestSessionCheckpoint({.savedAt = savedAt,
                                         .session = std::move(session),
                                         .startingBalances = std::move(starting),
                                         .latestBalances = std::move(latest),
                                         .modelId = std::move(modelId),
                                         .predictionId = std::move(predictionId),
                                         .marketId = std::move(marketId),
                                         .marketTotals = std::move(totals),
                                         .baselineMarket = std::move(baseline),
                                         .latestMarket = std::move(latestMarket),
                                         .claimPosition = std::move(claim),
                                         .pendingCalls = std::move(pending),
                                         .completedReport = std::move(report)});
}

std::string Phase6bTestSessionCheckpoint::encode() const {
    validate();
    const Json json = toJson();
    if (jsonNestsDeeperThan(json, kMaxEvidenceNesting)) refuse("The session checkpoint is nested too deeply.");
    validatePublicJsonValue(json, "$");
    std::string text;
    try {
        text = json.dump();
    } catch (const Json::type_error&) {
        refuse("The session checkpoint is not valid UTF-8.");
    }
    if (text.size() > maxEncodedBytes) refuse("The session checkpoint is too large.");
    return text;
}

Phase6bTestSessionCheckpoint Phase6bTestSessionCheckpoint::decode(std::string_view text) {
    if (wallet::trimWhitespace(text).empty()) refuse("The session checkpoint is empty.");
    if (text.size() > maxEncodedBytes) refuse("The session checkpoint is too large.");
    Json json;
    try {
        json = readJsonText(text, {.maxNesting = kMaxEvidenceNesting, .asWritten = true});
    } catch (const JsonTooDeepError&) {
        refuse("The session checkpoint is nested too deeply.");
    } catch (const JsonTextError& e) {
        throw FormatError(std::string("Invalid session checkpoint JSON: ") + e.what());
    }
    auto checkpoint = fromJson(json);
    // What restores must also be writable again: the guards see the whole text
    // here as they do before every write, but for the parts that fromJson
    // checked already with the same rules (each stage's chain-state evidence,
    // each pending call's arguments, the completed report).
    std::vector<const Json*> checked;
    for (const Json& stage : json.at("session").at("stages")) {
        checked.push_back(&stage.at("chainStateVerification").at("evidence"));
    }
    for (const Json& call : json.at("pendingCalls")) checked.push_back(&call.at("arguments"));
    if (!json.at("completedReport").is_null()) checked.push_back(&json.at("completedReport"));
    validatePublicJsonValue(json, "$", checked);
    return checkpoint;
}

}  // namespace nuv::workspace
