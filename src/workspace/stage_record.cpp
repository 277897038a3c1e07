/*
 * Builds the checked values that make up one stage's record and converts each of them to and from
 * JSON. The constructors hold the rules and throw on a violation, and every fromJson goes through
 * the same constructor, so restored text meets the same rules as new values. The fee estimate and
 * the stage record also write values derived from their other fields, and reading compares these
 * again. A stage record is built last, from parts that have already been checked, and adds the
 * rules that span them: who confirmed, what a live transaction must carry and what a pass
 * requires.
 */
#include "workspace/stage_record.h"

#include "workspace/evidence_guards.h"
#include "workspace/strict_json.h"

#include "wallet/text.h"

#include <cctype>

namespace nuv::workspace {

using namespace detail;

namespace {

// A fixed ASCII list, so the result does not depend on the C locale as std::isspace does.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Digits and the underscore may continue an identifier but not start one; isExactCallPath tests
// the first character with isLetter.
bool isWordChar(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Two or more identifiers joined by "." or "::".
bool isExactCallPath(std::string_view path) {
    std::size_t i = 0;
    int identifiers = 0;
    while (true) {
        // Each round reads one identifier. This test therefore also refuses an empty path, a
        // leading digit, a doubled separator and a trailing one: for "System." the second round
        // arrives here with i at the end of the text.
        if (i >= path.size() || !isLetter(path[i])) return false;
        while (i < path.size() && isWordChar(path[i])) ++i;
        ++identifiers;
        // The text may end only right after an identifier. "System.remark" ends with a count of 2
        // and passes; "remark" ends with 1 and does not.
        if (i == path.size()) return identifiers >= 2;
        if (path[i] == '.') {
            ++i;
        } else if (path.substr(i, 2) == "::") {
            i += 2;
        } else {
            // Anything else after an identifier ends the match: a space, a single ":", or the "("
            // of an argument list.
            return false;
        }
    }
}

// Unknown is kept apart from failed so that unrecognised text can be refused instead of being
// counted as a failed dispatch.
enum class Dispatch { succeeded, failed, unknown };

// Compares the whole text after trimming and lowercasing, so " Success " is succeeded, while
// "Success in block 5" is unknown. The cast to unsigned char is needed because std::tolower is
// undefined for negative char values.
Dispatch classifyDispatch(const std::string& text) {
    std::string lower;
    for (char c : std::string(wallet::trimWhitespace(text))) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "success" || lower == "system.extrinsicsuccess") return Dispatch::succeeded;
    if (lower == "failure" || lower == "failed" || lower == "system.extrinsicfailed") return Dispatch::failed;
    return Dispatch::unknown;
}

// The caller passes the field's name, so the error says which of a receipt's three hashes was
// malformed.
void requirePublicHash(const std::string& value, const char* name) {
    if (!isPublicChainHash(value)) {
        throw ArgumentError(name, "Must be a 32-byte 0x-prefixed hexadecimal hash", ArgumentError::quotedValue(value));
    }
}

}  // namespace

// One shared instance, created on the first call. Throwing it copies it, so the static object
// itself is never handed to a catch block.
const Phase6bBatchAutomationException& Phase6bBatchAutomationException::utilityBatchForbidden() {
    static const Phase6bBatchAutomationException instance(
        "Utility batch calls are forbidden in controlled live test sessions.");
    return instance;
}

namespace detail {

bool isPublicChainHash(std::string_view text) {
    // 66 characters are "0x" plus two hexadecimal digits for each of 32 bytes. The length is
    // tested first, which makes the two index reads valid even for empty text. The prefix must
    // have a lowercase x; the digits may be in either case.
    if (text.size() != 66 || text[0] != '0' || text[1] != 'x') return false;
    for (char c : text.substr(2)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Refuses in a fixed order: the transaction count, then batch calls, then the shape of the path.
// Batch markers come before the shape so that a batch call written loosely still gets the batch
// error rather than the one about path syntax.
void validateSingleLiveCall(const std::string& exactCall, std::int64_t transactionCount) {
    if (transactionCount != 1) {
        throw Phase6bBatchAutomationException("Each confirmation must authorize exactly one live transaction.");
    }
    // Only the marker search uses this squeezed copy. "Utility . batch_all" becomes
    // "utility.batch_all" and is found, though its spaces would also fail the path test below.
    std::string squeezed;
    for (char c : exactCall) {
        if (!isAsciiSpace(c)) squeezed += char(std::tolower(static_cast<unsigned char>(c)));
    }
    // Markers match anywhere in the text, so "utility.batch" also covers longer names that begin
    // with it, and the markers without a pallet apply whatever pallet the call names. Lowercasing
    // lets "batchall" match "batchAll".
    for (const char* marker : {"utility.batch", "utility::batch", "batch_all", "batchall", "force_batch", "forcebatch"}) {
        if (squeezed.find(marker) != std::string::npos) throw Phase6bBatchAutomationException::utilityBatchForbidden();
    }
    // Tests the text as given, not the squeezed copy, so a path with inner spaces or with appended
    // arguments is refused.
    if (!isExactCallPath(exactCall)) {
        throw ArgumentError("exactCall", "Use one exact pallet.call path without encoded arguments",
                            ArgumentError::quotedValue(exactCall));
    }
}

}  // namespace detail

// --- prerequisite check

Phase6bPrerequisiteCheck::Phase6bPrerequisiteCheck(Args args)
    : name_(requireReportText(args.name, "name")),
      passed_(args.passed),
      evidence_(requireReportText(args.evidence, "evidence")) {}

// These keys and the list in fromJson must change together: a field written here but not read
// there would be lost on restore.
Json Phase6bPrerequisiteCheck::toJson() const {
    Json out = Json::object();
    out["name"] = name_;
    out["passed"] = passed_;
    out["evidence"] = evidence_;
    return out;
}

Phase6bPrerequisiteCheck Phase6bPrerequisiteCheck::fromJson(const Json& value) {
    const Json& map = strictMap(value, "prerequisite check", {"name", "passed", "evidence"});
    auto name = requiredString(map, "name");
    const bool passed = requiredBool(map, "passed");
    auto evidence = requiredString(map, "evidence");
    return Phase6bPrerequisiteCheck({.name = std::move(name), .passed = passed, .evidence = std::move(evidence)});
}

// --- fee estimate

Phase6bFeeEstimate::Phase6bFeeEstimate(BigInt baseUnits, std::string tokenSymbol, std::int64_t decimals)
    : baseUnits_(std::move(baseUnits)), tokenSymbol_(std::move(tokenSymbol)), decimals_(decimals) {
    if (baseUnits_ < 0) throw ArgumentError("baseUnits", "Must not be negative", decimalText(baseUnits_));
    // The range also makes the later cast to std::size_t valid and limits the zero padding in
    // decimalAmount to 30 characters.
    if (decimals_ < 0 || decimals_ > 30) {
        throw RangeError("decimals", "Not in inclusive range 0..30", std::to_string(decimals_));
    }
    // Called for its check alone: the result is not used, so the symbol is stored as it was
    // passed.
    requireReportText(tokenSymbol_, "tokenSymbol");
}

// Places the decimal point by cutting the digit text, with no floating point, so no digit of a
// large amount is rounded.
std::string Phase6bFeeEstimate::decimalAmount() const {
    std::string digits = decimalText(baseUnits_);
    if (decimals_ == 0) return digits;
    const auto places = std::size_t(decimals_);
    // Pads until at least one digit is left for the whole part. 1234 with 6 decimals needs 7
    // digits and becomes "0001234", which splits into "0" and "001234" and gives "0.001234".
    // Without the padding the subtraction in the next step would wrap for short numbers.
    if (digits.size() < places + 1) digits.insert(0, places + 1 - digits.size(), '0');
    const std::string whole = digits.substr(0, digits.size() - places);
    std::string fraction = digits.substr(digits.size() - places);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Trailing zeros are gone by now: with 6 decimals, 1500000 gives "1.5", and 2000000 loses its
    // whole fraction and gives "2" without a point.
    return fraction.empty() ? whole : whole + "." + fraction;
}

// This text is stored and compared again by fromJson, so changing its format makes estimates that
// are already stored unreadable.
std::string Phase6bFeeEstimate::display() const { return decimalAmount() + " " + tokenSymbol_; }

Json Phase6bFeeEstimate::toJson() const {
    Json out = Json::object();
    // Written as text because a JSON number beyond 64 bits would come back from the parser as a
    // rounded double.
    out["baseUnits"] = decimalText(baseUnits_);
    out["tokenSymbol"] = tokenSymbol_;
    out["decimals"] = decimals_;
    out["display"] = display();
    return out;
}

Phase6bFeeEstimate Phase6bFeeEstimate::fromJson(const Json& value) {
    const Json& map = strictMap(value, "fee estimate", {"baseUnits", "tokenSymbol", "decimals", "display"});
    auto baseUnits = requiredBigInt(map, "baseUnits");
    auto symbol = requiredString(map, "tokenSymbol");
    const auto decimals = requiredInt(map, "decimals");
    Phase6bFeeEstimate estimate(std::move(baseUnits), std::move(symbol), decimals);
    // The display is never taken from the stored text; it is recomputed from the other three
    // fields and must match. A stored "1.50 NUV" fails where the computed text is "1.5 NUV".
    if (requiredString(map, "display") != estimate.display()) {
        throw FormatError("Persisted fee display is inconsistent.");
    }
    return estimate;
}

// --- action confirmation

Phase6bActionConfirmation::Phase6bActionConfirmation(Args args)
    : confirmed_(args.confirmed),
      statement_(requireReportText(args.statement, "statement")),
      confirmedBy_(std::move(args.confirmedByPublicAddress)),
      confirmedAt_(args.confirmedAt) {
    // Both rules bind only a confirmed action; an unconfirmed one may leave out the time, the
    // address or both. The trimming below only tests for blank text. The address is kept exactly
    // as given, which matters because the stage record compares it with the signer character by
    // character.
    if (confirmed_ && !confirmedAt_) throw ArgumentError("A confirmed action must include confirmedAt.");
    if (confirmed_ && (!confirmedBy_ || wallet::trimWhitespace(*confirmedBy_).empty())) {
        throw ArgumentError("A confirmed action must identify the public signer address.");
    }
}

Json Phase6bActionConfirmation::toJson() const {
    Json out = Json::object();
    out["confirmed"] = confirmed_;
    out["statement"] = statement_;
    out["confirmedByPublicAddress"] = nullableJson(confirmedBy_);
    // A missing time is written as null, not left out, so the key is present in either case.
    out["confirmedAt"] = confirmedAt_ ? Json(utcIsoText(*confirmedAt_)) : Json();
    return out;
}

Phase6bActionConfirmation Phase6bActionConfirmation::fromJson(const Json& value) {
    const Json& map = strictMap(value, "action confirmation",
                               {"confirmed", "statement", "confirmedByPublicAddress", "confirmedAt"});
    const bool confirmed = requiredBool(map, "confirmed");
    auto statement = requiredString(map, "statement");
    auto by = nullableString(map, "confirmedByPublicAddress");
    const auto at = nullableDateTime(map, "confirmedAt");
    return Phase6bActionConfirmation(
        {.confirmed = confirmed, .statement = std::move(statement), .confirmedByPublicAddress = std::move(by), .confirmedAt = at});
}

// --- receipt reference

Phase6bTransactionReceiptRef::Phase6bTransactionReceiptRef(Args args) : a_(std::move(args)) {
    // The returned texts replace the arguments, so the hash and dispatch checks further down run
    // on exactly what is stored.
    a_.referenceId = requireReportText(a_.referenceId, "referenceId");
    a_.transactionHash = requireReportText(a_.transactionHash, "transactionHash");
    a_.dispatchResult = requireReportText(a_.dispatchResult, "dispatchResult");
    requirePublicHash(a_.transactionHash, "transactionHash");
    // Block number 0 is accepted; only negative numbers are refused.
    if (a_.inclusionBlockNumber && *a_.inclusionBlockNumber < 0) {
        throw ArgumentError("inclusionBlockNumber", "", std::to_string(*a_.inclusionBlockNumber));
    }
    if (a_.finalizedBlockNumber && *a_.finalizedBlockNumber < 0) {
        throw ArgumentError("finalizedBlockNumber", "", std::to_string(*a_.finalizedBlockNumber));
    }
    const bool inclusion = a_.inclusionBlockNumber.has_value();
    // Number and hash come together or not at all. Since they agree after this, testing the number
    // alone is enough to dereference the hash below.
    if (inclusion != a_.inclusionBlockHash.has_value()) {
        throw ArgumentError("Inclusion evidence must include both block number and hash.");
    }
    if (inclusion) requirePublicHash(*a_.inclusionBlockHash, "inclusionBlockHash");
    const bool finality = a_.finalizedBlockNumber.has_value();
    if (finality != a_.finalizedBlockHash.has_value()) {
        throw ArgumentError("Finality evidence must include both block number and hash.");
    }
    if (finality) requirePublicHash(*a_.finalizedBlockHash, "finalizedBlockHash");
    // The flag carries no information of its own: it must equal the presence of the finality
    // block. Together with the next rule this leaves three states: no block evidence, inclusion
    // only, or inclusion with finality.
    if (a_.finalized != finality) throw ArgumentError("The finalized flag must exactly match the finality evidence.");
    if (a_.finalized && !inclusion) throw ArgumentError("A finalized receipt must include canonical inclusion evidence.");
    // Equal numbers are allowed. With inclusion in block 100, finality at 100 passes and at 99
    // throws.
    if (finality && inclusion && *a_.finalizedBlockNumber < *a_.inclusionBlockNumber) {
        throw ArgumentError("The finality block cannot precede the inclusion block.");
    }
    const Dispatch dispatch = classifyDispatch(a_.dispatchResult);
    // A receipt exists only for a decided dispatch, so a submission whose result is still open
    // cannot be expressed as one.
    if (dispatch == Dispatch::unknown) {
        throw ArgumentError("dispatchResult", "Must identify a successful or failed dispatch",
                            ArgumentError::quotedValue(a_.dispatchResult));
    }
    if (a_.succeeded != (dispatch == Dispatch::succeeded)) {
        throw ArgumentError("The succeeded flag contradicts the dispatch result.");
    }
    // The rule is one-sided: a failed dispatch may be recorded without finality, a successful one
    // may not.
    if (a_.succeeded && !a_.finalized) throw ArgumentError("A successful receipt requires canonical finality evidence.");
}

Json Phase6bTransactionReceiptRef::toJson() const {
    // Starting from an explicit array keeps an empty list as []; a default Json value would be
    // written as null.
    Json events = Json::array();
    for (const auto& e : a_.relevantEvents) events.push_back(e);
    Json out = Json::object();
    out["referenceId"] = a_.referenceId;
    out["transactionHash"] = a_.transactionHash;
    out["inclusionBlockNumber"] = nullableJson(a_.inclusionBlockNumber);
    out["inclusionBlockHash"] = nullableJson(a_.inclusionBlockHash);
    out["finalizedBlockNumber"] = nullableJson(a_.finalizedBlockNumber);
    out["finalizedBlockHash"] = nullableJson(a_.finalizedBlockHash);
    out["dispatchResult"] = a_.dispatchResult;
    out["relevantEvents"] = std::move(events);
    out["finalized"] = a_.finalized;
    out["succeeded"] = a_.succeeded;
    return out;
}

Phase6bTransactionReceiptRef Phase6bTransactionReceiptRef::fromJson(const Json& value) {
    const Json& map = strictMap(value, "transaction receipt reference",
                               {"referenceId", "transactionHash", "inclusionBlockNumber", "inclusionBlockHash",
                                "finalizedBlockNumber", "finalizedBlockHash", "dispatchResult", "relevantEvents",
                                "finalized", "succeeded"});
    // The fields are read one by one here, and how they must fit together is left to the
    // constructor. A new rule between fields therefore belongs there, where it covers restored and
    // new receipts alike.
    Args args;
    args.referenceId = requiredString(map, "referenceId");
    args.transactionHash = requiredString(map, "transactionHash");
    args.inclusionBlockNumber = nullableInt(map, "inclusionBlockNumber");
    args.inclusionBlockHash = nullableString(map, "inclusionBlockHash");
    args.finalizedBlockNumber = nullableInt(map, "finalizedBlockNumber");
    args.finalizedBlockHash = nullableString(map, "finalizedBlockHash");
    args.dispatchResult = requiredString(map, "dispatchResult");
    args.relevantEvents = stringList(map.at("relevantEvents"), "relevantEvents");
    args.finalized = requiredBool(map, "finalized");
    args.succeeded = requiredBool(map, "succeeded");
    return Phase6bTransactionReceiptRef(std::move(args));
}

// --- chain-state verification

Phase6bChainStateVerification::Phase6bChainStateVerification(Args args)
    : verified_(args.verified), summary_(requireReportText(args.summary, "summary")), evidence_(std::move(args.evidence)) {}

// An unverified result is a legal value and is written like any other; only a passing stage record
// insists on verified being true.
Json Phase6bChainStateVerification::toJson() const {
    Json out = Json::object();
    out["verified"] = verified_;
    out["summary"] = summary_;
    out["evidence"] = evidence_;
    return out;
}

Phase6bChainStateVerification Phase6bChainStateVerification::fromJson(const Json& value) {
    const Json& map = strictMap(value, "chain-state verification", {"verified", "summary", "evidence"});
    const bool verified = requiredBool(map, "verified");
    auto summary = requiredString(map, "summary");
    // The constructor stores evidence as it is handed over, so restored evidence has to go through
    // publicJsonMap before it gets there.
    auto evidence = publicJsonMap(map.at("evidence"), "evidence");
    return Phase6bChainStateVerification({.verified = verified, .summary = std::move(summary), .evidence = std::move(evidence)});
}

// --- stage record

Phase6bStageRecord::Phase6bStageRecord(Args args)
    : stage_(args.stage),
      prerequisiteChecks_(std::move(args.prerequisiteChecks)),
      exactCall_(requireReportText(args.exactCall, "exactCall")),
      publicSigner_(std::move(args.publicSigner)),
      feeEstimate_(std::move(args.feeEstimate)),
      confirmation_(std::move(args.confirmation)),
      receipt_(std::move(args.receiptReference)),
      verification_(std::move(args.chainStateVerification)),
      result_(args.outcome),
      notes_(std::move(args.notes)),
      warnings_(std::move(args.warnings)),
      isLive_(args.isLiveTransaction),
      transactionCount_(args.transactionCount.value_or(args.isLiveTransaction ? 1 : 0)),
      completedAt_(args.completedAt) {
    // By now an omitted transaction count has become 1 for a live stage and 0 for any other. A
    // count that was given is kept as it is and checked below, so a contradictory one throws
    // instead of being corrected.
    const auto& def = Phase6bTestLifecycle::definitionFor(stage_);
    // Without this, an empty list would satisfy the pass rule below, whose loop would find no
    // failed check.
    if (prerequisiteChecks_.empty()) throw ArgumentError("Every stage must record at least one prerequisite check.");
    if (isLive_) {
        // The strict path form applies to live stages only; for the others exactCall may be any
        // text that requireReportText accepts.
        validateSingleLiveCall(exactCall_, transactionCount_);
        if (!publicSigner_ || wallet::trimWhitespace(*publicSigner_).empty()) {
            throw ArgumentError("A live transaction requires a public signer.");
        }
        if (!feeEstimate_) throw ArgumentError("A live transaction requires a fee estimate.");
        if (!confirmation_.confirmed()) throw ArgumentError("A live transaction requires its own explicit confirmation.");
        // The signer is known to be set and not blank here, so two missing addresses cannot count
        // as a match. The comparison is exact, including case and surrounding spaces.
        if (confirmation_.confirmedByPublicAddress() != publicSigner_) {
            throw ArgumentError("The confirming public address must match the selected signer.");
        }
        // Required whatever the outcome, so a submission that has no receipt yet cannot become a
        // live stage record, not even a failed one.
        if (!receipt_) throw ArgumentError("A submitted live transaction requires a receipt.");
    } else if (transactionCount_ != 0) {
        throw ArgumentError("transactionCount", "A non-transaction stage must record zero transactions.",
                            std::to_string(transactionCount_));
    }
    // Read-only and export stages can never be live, while the remaining kinds may be. The
    // opposite demand, that a signed stage must be live, applies only to a pass.
    if (isLive_ && (def.actionKind == Phase6bStageActionKind::readOnly ||
                    def.actionKind == Phase6bStageActionKind::export_)) {
        throw ArgumentError(std::string(def.title) + " must not submit a live transaction.");
    }
    // Other outcomes skip this block, so a record that did not pass may hold failed checks, an
    // unverified chain state or a failed receipt, and still be saved.
    if (result_ == Phase6bTestOutcome::pass) {
        for (const auto& check : prerequisiteChecks_) {
            if (!check.passed()) throw ArgumentError("A PASS stage cannot have a failed prerequisite.");
        }
        if (!verification_.verified()) throw ArgumentError("A PASS stage requires successful chain-state verification.");
        // A signed stage that did not pass may be recorded without any transaction, for example
        // when a prerequisite stopped it before submission.
        if (def.actionKind == Phase6bStageActionKind::signedTransaction && !isLive_) {
            throw ArgumentError(std::string(def.title) + " requires one separately confirmed transaction.");
        }
        // The receipt can be dereferenced because the live rules above require one. Its own
        // constructor already ties success to finality, so a failed dispatch is what this refuses
        // in practice.
        if (isLive_ && !(receipt_->finalized() && receipt_->succeeded())) {
            throw ArgumentError("A PASS transaction stage requires a finalized successful receipt.");
        }
    }
}

Json Phase6bStageRecord::toJson() const {
    const auto& def = definition();
    Json checks = Json::array();
    for (const auto& c : prerequisiteChecks_) checks.push_back(c.toJson());
    Json warnings = Json::array();
    for (const auto& w : warnings_) warnings.push_back(w);
    Json out = Json::object();
    out["stage"] = std::string(name(stage_));
    // Number and title come from the lifecycle definition, not from the record. They are stored
    // for comparison, and fromJson refuses a record in which they differ from the definition.
    out["stageNumber"] = def.number;
    out["stageTitle"] = std::string(def.title);
    out["prerequisiteChecks"] = std::move(checks);
    out["exactCall"] = exactCall_;
    out["publicSigner"] = nullableJson(publicSigner_);
    // A missing fee or receipt is written as null, which fromJson turns back into an empty
    // optional.
    out["feeEstimate"] = feeEstimate_ ? feeEstimate_->toJson() : Json();
    out["perActionConfirmation"] = confirmation_.toJson();
    out["receiptReference"] = receipt_ ? receipt_->toJson() : Json();
    out["chainStateVerification"] = verification_.toJson();
    // The outcome is stored as its label and the stage as its name, so changing either text
    // affects reading records that are already stored.
    out["result"] = std::string(label(result_));
    out["notes"] = notes_;
    out["warnings"] = std::move(warnings);
    out["isLiveTransaction"] = isLive_;
    out["transactionCount"] = transactionCount_;
    out["completedAt"] = utcIsoText(completedAt_);
    return out;
}

Phase6bStageRecord Phase6bStageRecord::fromJson(const Json& value) {
    const Json& map = strictMap(value, "stage record",
                               {"stage", "stageNumber", "stageTitle", "prerequisiteChecks", "exactCall", "publicSigner",
                                "feeEstimate", "perActionConfirmation", "receiptReference", "chainStateVerification",
                                "result", "notes", "warnings", "isLiveTransaction", "transactionCount", "completedAt"});
    // The stage is read first because the number and title can be compared only once its
    // definition is known.
    const Phase6bTestStage stage = stageByName(requiredString(map, "stage"));
    const auto& def = Phase6bTestLifecycle::definitionFor(stage);
    // Renumbering or retitling a stage in the lifecycle therefore makes its earlier stored records
    // unreadable.
    if (requiredInt(map, "stageNumber") != def.number || requiredString(map, "stageTitle") != def.title) {
        throw FormatError("Persisted stage number/title does not match the lifecycle.");
    }
    const Phase6bTestOutcome outcome = testOutcomeFromLabel(requiredString(map, "result"));
    std::vector<Phase6bPrerequisiteCheck> checks;
    // Checks are rebuilt in stored order, and a single invalid one throws and refuses the whole
    // record.
    for (const auto& element : objectList(map.at("prerequisiteChecks"), "prerequisiteChecks")) {
        checks.push_back(Phase6bPrerequisiteCheck::fromJson(element));
    }
    auto exactCall = requiredString(map, "exactCall");
    auto signer = nullableString(map, "publicSigner");
    std::optional<Phase6bFeeEstimate> fee;
    if (!map.at("feeEstimate").is_null()) fee = Phase6bFeeEstimate::fromJson(map.at("feeEstimate"));
    auto confirmation = Phase6bActionConfirmation::fromJson(map.at("perActionConfirmation"));
    std::optional<Phase6bTransactionReceiptRef> receipt;
    if (!map.at("receiptReference").is_null()) receipt = Phase6bTransactionReceiptRef::fromJson(map.at("receiptReference"));
    auto verification = Phase6bChainStateVerification::fromJson(map.at("chainStateVerification"));
    // The constructor stores notes without requireReportText, so empty notes are legal and must
    // survive a save and restore.
    auto notes = requiredStringAllowEmpty(map);
    auto warnings = stringList(map.at("warnings"), "warnings");
    const bool live = requiredBool(map, "isLiveTransaction");
    // Always read explicitly, so the constructor's default does not apply on restore. A stored
    // live record with a count of 2, or one that is not live with a count of 1, is refused.
    const auto count = requiredInt(map, "transactionCount");
    const auto completedAt = requiredDateTime(map, "completedAt");
    // The rules across fields run only here, after every part has been read, so a stored pass with
    // an unverified chain state is refused at this step.
    return Phase6bStageRecord({.stage = stage,
                               .prerequisiteChecks = std::move(checks),
                               .exactCall = std::move(exactCall),
                               .publicSigner = std::move(signer),
                               .feeEstimate = std::move(fee),
                               .confirmation = std::move(confirmation),
                               .receiptReference = std::move(receipt),
                               .chainStateVerification = std::move(verification),
                               .outcome = outcome,
                               .notes = std::move(notes),
                               .warnings = std::move(warnings),
                               .isLiveTransaction = live,
                               .transactionCount = count,
                               .completedAt = completedAt});
}

}  // namespace nuv::workspace
