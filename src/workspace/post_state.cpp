/*
 * Decides whether a finalized transaction's effect can be seen in chain storage, answering
 * confirmed or inconclusive and never that it failed. The public verify picks the call name and
 * arguments and hands them to verifyWith, which turns the finality block's hash into bytes and
 * chooses one check by call name. A check loads its views through the Phase6bPostStateReads
 * functions at that one block, then wants both the views and an AiPredictions event to agree with
 * the arguments. A Subject carries the inputs shared by the checks, and a details JSON keeps what
 * was found even when the answer is inconclusive.
 */
#include "workspace/post_state.h"

#include "base/decimal.h"
#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "predictions/repository.h"
#include "predictions/safe_map.h"
#include "rpc/rpc_json.h"
#include "wallet/text.h"

#include <algorithm>
#include <cctype>

namespace nuv::workspace {

using namespace predictions;

namespace {

// This is 18446744073709551615, the top of an unsigned 64-bit id. The shift is done in BigInt
// because shifting a 64-bit integer by 64 is undefined. The static is built once, so the returned
// reference stays valid.
const BigInt& largestId() {
    static const BigInt max = (BigInt(1) << 64) - 1;
    return max;
}

std::string_view trimmed(std::string_view text) { return wallet::trimWhitespace(text); }

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a non-ASCII byte gives where char is signed.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// A value as text: a string itself, a number or boolean as written, anything
// else as compact JSON.
std::string textOf(const Json& value) {
    // Strings have to be handled first: dumped as JSON, the text Yes would carry its quotes and no
    // longer equal plain Yes.
    if (value.is_string()) return value.get<std::string>();
    if (rpc::isBigIntegerLiteral(value)) return rpc::bigIntegerLiteralText(value);
    return rpc::dumpRpcJson(value);
}

std::optional<BigInt> parseInteger(std::string_view text) { return nuv::parseSignedInteger(trimmed(text)); }

// Ids outside what the pallet can hold count as missing: nothing is read for them.
std::optional<BigInt> storableId(std::optional<BigInt> id) {
    // Both ends are allowed: 0 and 18446744073709551615 pass, while -1 and 18446744073709551616
    // become null.
    if (id && (*id < 0 || *id > largestId())) return std::nullopt;
    return id;
}

// Returns null when the arguments aren't an object or lack the key. A key holding JSON null still
// gives a pointer, so callers must test the kind. The pointer is valid only while the arguments
// live.
const Json* argument(const Json& arguments, std::string_view key) {
    if (!arguments.is_object()) return nullptr;
    const auto it = arguments.find(std::string(key));
    return it == arguments.end() ? nullptr : &*it;
}

// Accepts strings only. A number given where text belongs counts as missing, and a missing text
// never equals a stored string.
std::optional<std::string> argumentText(const Json& arguments, std::string_view key) {
    const Json* value = argument(arguments, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A decoding error becomes null instead of an exception. The null then turns into an expected
// value that no event matches, so an unreadable address ends as inconclusive.
std::optional<Bytes> accountIdOf(std::string_view address) {
    try {
        const auto decoded = crypto::ss58Decode(address);
        return Bytes(decoded.accountId.begin(), decoded.accountId.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Compares a stored number with an argument of whichever numeric kind the JSON holds: a stored 80
// equals 80 and 80.0 but not 80.5. A missing argument or a value of another kind is unequal.
bool numericallyEqual(std::uint64_t actual, const Json* argument) {
    if (!argument) return false;
    if (argument->is_number_integer() || rpc::isBigIntegerLiteral(*argument)) {
        return argumentId(*argument) == BigInt(actual);
    }
    if (argument->is_number_float()) return argument->get<double>() == double(actual);
    return false;
}

// Ids are recorded as decimal text, so readers that hold JSON numbers as doubles don't round the
// large ones.
Json idJson(const std::optional<BigInt>& id) { return id ? Json(id->str()) : Json(); }

// Calls field only when the view was loaded and gives JSON null otherwise, which lets a check fill
// in its details before it tests the view.
template <class T, class F>
Json fieldOr(const std::optional<T>& view, F field) {
    return view ? Json(field(*view)) : Json();
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

// These overloads turn null into the empty alternative, which eventValueMatches refuses. A value
// that couldn't be read therefore makes the event check fail; it doesn't act as a wildcard.
Phase6bExpectedValue expected(const std::optional<BigInt>& id) {
    return id ? Phase6bExpectedValue(*id) : Phase6bExpectedValue();
}
Phase6bExpectedValue expected(const std::optional<Bytes>& account) {
    return account ? Phase6bExpectedValue(*account) : Phase6bExpectedValue();
}
Phase6bExpectedValue expected(const std::optional<std::string>& text) {
    return text ? Phase6bExpectedValue(*text) : Phase6bExpectedValue();
}

// What one verification works from.
struct Subject {
    // These references point at parameters and locals of verifyWith, which stay in its coroutine
    // frame while it awaits a check. A check must therefore be awaited there and not left running
    // on its own.
    const TransactionLifecycleRecord& record;
    const Json& arguments;
    const Phase6bPostStateReads& reads;
    const Bytes& at;
    // Null when the signer's address can't be decoded; position then reads nothing and event
    // checks on the signer fail.
    std::optional<Bytes> signerId;

    // The argument, else the event field of the same name without underscores.
    std::optional<BigInt> id(std::string_view argumentName) const {
        if (const Json* value = argument(arguments, argumentName)) {
            // An argument that is present but unreadable or out of range, such as -1, doesn't end
            // the search; the event field is tried next.
            if (auto id = storableId(argumentId(*value))) return id;
        }
        // For example, prediction_id becomes predictionid, which eventId finds under predictionId
        // because it ignores case.
        std::string field(argumentName);
        field.erase(std::remove(field.begin(), field.end(), '_'), field.end());
        return storableId(eventId(record, field));
    }
    // For register_model and submit_prediction, whose new id is taken from the events even if an
    // argument has a similar name.
    std::optional<BigInt> eventOnlyId(std::string_view field) const { return storableId(eventId(record, field)); }
    std::optional<std::string> text(std::string_view key) const { return argumentText(arguments, key); }
    bool event(std::string_view name, const Phase6bExpectedFields& fields) const {
        return matchingAiEvent(record, name, fields) != nullptr;
    }

    // A null id gives a null view without a read, so the checks treat an unknown id and an entry
    // that wasn't found alike. The prediction and market loaders below follow the same rule.
    QCoro::Task<std::optional<Phase6bModel>> model(std::optional<BigInt> id) const {
        if (!id) co_return std::nullopt;
        auto load = reads.model(*id, at);
        co_return co_await std::move(load);
    }
    QCoro::Task<std::optional<Phase6bPrediction>> prediction(std::optional<BigInt> id) const {
        if (!id) co_return std::nullopt;
        auto load = reads.prediction(*id, at);
        co_return co_await std::move(load);
    }
    QCoro::Task<std::optional<Phase6bMarket>> market(std::optional<BigInt> tokenId) const {
        if (!tokenId) co_return std::nullopt;
        auto load = reads.market(*tokenId, at);
        co_return co_await std::move(load);
    }
    // The signer's position; none without a token id or a readable signer.
    QCoro::Task<std::optional<Phase6bPosition>> position(std::optional<BigInt> tokenId) const {
        if (!tokenId || !signerId) co_return std::nullopt;
        auto load = reads.position(record.signer(), *tokenId, at);
        co_return co_await std::move(load);
    }
};

// The event supplies the id, the id loads the model, and the model is then compared with the
// signer and the arguments. Details are written before the verdict, so a mismatch can be
// explained.
QCoro::Task<bool> registerModel(const Subject& s, Json& details) {
    const std::optional<BigInt> id = s.eventOnlyId("modelid");
    const std::optional<Phase6bModel> model = co_await s.model(id);
    details["modelId"] = idJson(id);
    details["actualOwner"] = fieldOr(model, [](const Phase6bModel& m) { return m.owner; });
    details["actualModelHash"] = fieldOr(model, [](const Phase6bModel& m) { return m.modelHash; });
    co_return model && model->owner == s.record.signer() && s.text("model_hash") == model->modelHash &&
        s.text("metadata_uri") == model->metadataReference &&
        s.event("ModelRegistered", {{"modelId", expected(id)}, {"owner", expected(s.signerId)}});
}

// For the three status calls, the status also forms the event name: approve_model needs the status
// Approved and the event ModelApproved. For set_model_submitter the status is only recorded and
// the submitter is compared instead.
QCoro::Task<bool> governModel(const Subject& s, const std::string& call, Json& details) {
    const std::optional<BigInt> id = s.id("model_id");
    const std::optional<Phase6bModel> model = co_await s.model(id);
    details["actualStatus"] = fieldOr(model, [](const Phase6bModel& m) { return m.governanceStatus; });
    if (call == "set_model_submitter") {
        const Json* submitter = argument(s.arguments, "submitter");
        // A missing or null submitter gives a null address, which equals that of a model without
        // an authorized submitter. Text that can't be converted gives a marker instead, so bad
        // input isn't mistaken for a request to clear the submitter.
        const std::optional<std::string> wanted = argumentAddress(submitter ? *submitter : Json());
        details["expectedSubmitter"] = optionalText(wanted);
        details["actualSubmitter"] = model ? optionalText(model->authorizedSubmitter) : Json();
        co_return model && model->authorizedSubmitter == wanted &&
            s.event("ModelSubmitterUpdated", {{"modelId", expected(id)}});
    }
    // Rejected can be the fallback because reject_model is the only other name verifyWith sends to
    // this point. A new governance call needs its own branch here.
    const std::string status = call == "approve_model" ? "Approved" : call == "suspend_model" ? "Suspended" : "Rejected";
    co_return model && model->governanceStatus == status && s.event("Model" + status, {{"modelId", expected(id)}});
}

// The prediction id comes from the event, while the model id may come from the arguments. The
// stored prediction must then agree with the signer and with each argument compared below.
QCoro::Task<bool> submitPrediction(const Subject& s, Json& details) {
    const std::optional<BigInt> id = s.eventOnlyId("predictionid");
    const std::optional<BigInt> modelId = s.id("model_id");
    const std::optional<Phase6bPrediction> p = co_await s.prediction(id);
    details["predictionId"] = idJson(id);
    details["actualSubmitter"] = fieldOr(p, [](const Phase6bPrediction& v) { return v.submitter; });
    details["actualModelId"] = fieldOr(p, [](const Phase6bPrediction& v) { return v.modelId.str(); });
    // The null tests on p and modelId have to stay in front, since the comparisons after them
    // dereference both.
    co_return p && modelId && p->modelId == *modelId && p->submitter == s.record.signer() &&
        s.text("domain") == p->domain && s.text("category_code") == p->categoryCode &&
        s.text("prediction_hash") == p->predictionHash && s.text("metadata_uri") == p->metadataReference &&
        numericallyEqual(p->confidence, argument(s.arguments, "confidence")) &&
        numericallyEqual(p->expiresAt, argument(s.arguments, "expires_at")) &&
        s.event("PredictionSubmitted", {{"predictionId", expected(id)},
                                        {"modelId", expected(modelId)},
                                        {"submitter", expected(s.signerId)},
                                        {"domain", expected(s.text("domain"))}});
}

// Needs two reads in order: the prediction names its token, and the token id then loads the
// market.
QCoro::Task<bool> tokenizePrediction(const Subject& s, Json& details) {
    const std::optional<Phase6bPrediction> p = co_await s.prediction(s.id("prediction_id"));
    const std::optional<BigInt> tokenId = p ? storableId(p->tokenId) : std::nullopt;
    const std::optional<Phase6bMarket> market = co_await s.market(tokenId);
    // Records the token id as stored, including one that was out of range and so was not used for
    // the market read.
    details["tokenId"] = p ? idJson(p->tokenId) : Json();
    if (!p || !market) co_return false;
    // Only a JSON boolean counts; the text true or the number 1 leaves the call unconfirmed. The
    // is_boolean test must come before get, which throws on another type.
    const Json* transferable = argument(s.arguments, "transferable");
    // Requires the market to point back at the prediction, so the link is checked in both
    // directions. The expected event owner comes from the market, not from the signer.
    co_return market->predictionId == p->id && s.text("metadata_uri") == market->metadataReference &&
        transferable && transferable->is_boolean() && transferable->get<bool>() == market->transferable &&
        s.event("PredictionTokenized", {{"predictionId", expected(std::optional<BigInt>(p->id))},
                                        {"tokenId", expected(p->tokenId)},
                                        {"owner", expected(accountIdOf(market->owner))}});
}

QCoro::Task<bool> judgePrediction(const Subject& s, bool validate, Json& details) {
    const std::optional<BigInt> id = s.id("prediction_id");
    const std::optional<Phase6bPrediction> p = co_await s.prediction(id);
    details["actualStatus"] = fieldOr(p, [](const Phase6bPrediction& v) { return v.status; });
    details["actualOutcome"] = p ? optionalText(p->outcome) : Json();
    if (!p) co_return false;
    // Closing has no outcome to compare, so the status and the event's prediction id are enough.
    if (!validate) co_return p->status == "Closed" && s.event("PredictionClosed", {{"predictionId", expected(id)}});
    const std::optional<std::string> outcome = s.text("outcome");
    // Without an outcome argument, a stored null outcome would compare equal here. The event check
    // still fails, because a null expected outcome matches nothing.
    co_return p->status == "Validated" && p->outcome == outcome &&
        s.event("PredictionValidated", {{"predictionId", expected(id)},
                                        {"validator", expected(s.signerId)},
                                        {"outcome", expected(outcome)}});
}

// The event is required first and the position second, since a full unstake may leave no position
// to look at.
QCoro::Task<bool> moveStake(const Subject& s, bool unstake) {
    const std::optional<BigInt> tokenId = s.id("token_id");
    const std::optional<Phase6bPosition> position = co_await s.position(tokenId);
    const Json* amountArgument = argument(s.arguments, "amount");
    std::optional<BigInt> amount = amountArgument ? argumentId(*amountArgument) : std::nullopt;
    // When the arguments give no readable amount, the first amount found in the record's events is
    // used, and the event must still carry that amount.
    if (!amount) amount = eventId(s.record, "amount");
    const std::optional<std::string> side = s.text("side");
    const LifecycleRelevantEvent* event = matchingAiEvent(
        s.record, unstake ? "PredictionOutcomeSideUnstaked" : "PredictionOutcomeSideStaked",
        {{"tokenId", expected(tokenId)}, {"staker", expected(s.signerId)}, {"side", expected(side)},
         {"amount", expected(amount)}});
    if (!event) co_return false;
    // An absent position holds no side.
    if (position && side && position->side == *side) co_return true;
    // For an unstake without a position on that side, the event must report that nothing is left:
    // remainingStake 0 confirms, 40 doesn't. A stake never gets this second chance and needs the
    // position itself.
    if (!unstake || !event->fields().is_object()) co_return false;
    const auto remaining = event->fields().find("remainingStake");
    co_return remaining != event->fields().end() && argumentId(*remaining) == BigInt(0);
}

// The position must still be stored and marked as claimed; an absent position leaves the call
// inconclusive even if the payout event is there.
QCoro::Task<bool> claimPayout(const Subject& s) {
    const std::optional<BigInt> tokenId = s.id("token_id");
    const std::optional<Phase6bPosition> position = co_await s.position(tokenId);
    co_return position && position->claimed &&
        s.event("PredictionMarketPayoutClaimed", {{"tokenId", expected(tokenId)}, {"staker", expected(s.signerId)}});
}

// Serves the proposal and both finalizing calls. The two kinds treat a missing outcome
// differently: a proposal can't be confirmed without one, a finalization can.
QCoro::Task<bool> settleMarket(const Subject& s, bool finalize, Json& details) {
    const std::optional<BigInt> tokenId = s.id("token_id");
    std::optional<std::string> outcome = s.text("proposed_outcome");
    // The argument's name depends on the call, so the second name is tried when the first is
    // absent.
    if (!outcome) outcome = s.text("final_outcome");
    const std::optional<Phase6bMarket> market = co_await s.market(tokenId);
    details["actualSettlementStatus"] = fieldOr(market, [](const Phase6bMarket& m) { return m.settlementStatus; });
    details["actualProposedOutcome"] = market ? optionalText(market->proposedOutcome) : Json();
    details["actualFinalOutcome"] = market ? optionalText(market->finalOutcome) : Json();
    if (!market) co_return false;
    if (!finalize) {
        // Any status other than NotStarted is accepted, so a market that has already moved past
        // the proposal by this block still counts.
        co_return market->settlementStatus != "NotStarted" && market->proposedOutcome == outcome &&
            s.event("PredictionOutcomeProposed", {{"tokenId", expected(tokenId)}, {"proposedOutcome", expected(outcome)}});
    }
    Phase6bExpectedFields fields{{"tokenId", expected(tokenId)}};
    // The outcome is demanded from the event only when the arguments name one. Adding a null here
    // would make the event check fail every time.
    if (outcome) fields.emplace_back("finalOutcome", *outcome);
    co_return market->isSettled() && (!outcome || market->finalOutcome == outcome) &&
        s.event("PredictionOutcomeFinalized", fields);
}

// Takes its inputs by value, apart from the clock, because a coroutine keeps its parameters in its
// own frame and they must last through the reads. The shared pointer keeps the read functions
// alive; the clock is a plain pointer and has to outlive the task.
QCoro::Task<PostStateVerification> verifyWith(std::shared_ptr<const Phase6bPostStateReads> reads,
                                              platform::Clock* clock, TransactionLifecycleRecord record,
                                              std::string call, Json arguments) {
    // Without a finality block there is no fixed state to read, so this returns before any read.
    if (!record.finalityBlock()) {
        const Json details{{"reason", Phase6bPostStateVerifier::kNoFinalityReason}};
        co_return PostStateVerification(PostStateVerificationStatus::inconclusive, clock->now(), safeMap(details));
    }
    // A malformed hash throws StateError from here, so it surfaces as an error and not as an
    // inconclusive result.
    const Bytes at = blockHashBytes(record.finalityBlock()->hash);
    Json details{{"call", "AiPredictions." + call}};
    const Subject s{record, arguments, *reads, at, accountIdOf(record.signer())};
    // Starts as false, so a call name without a branch below stays inconclusive and gets a reason
    // in its details.
    bool confirmed = false;
    if (call == "register_model") {
        confirmed = co_await registerModel(s, details);
    } else if (call == "approve_model" || call == "suspend_model" || call == "reject_model" ||
               call == "set_model_submitter") {
        confirmed = co_await governModel(s, call, details);
    } else if (call == "submit_prediction") {
        confirmed = co_await submitPrediction(s, details);
    } else if (call == "tokenize_prediction") {
        confirmed = co_await tokenizePrediction(s, details);
    } else if (call == "validate_prediction" || call == "close_prediction") {
        confirmed = co_await judgePrediction(s, call == "validate_prediction", details);
    } else if (call == "stake_on_prediction_outcome_side" || call == "unstake_from_prediction_outcome_side") {
        confirmed = co_await moveStake(s, call == "unstake_from_prediction_outcome_side");
    } else if (call == "claim_prediction_market_payout") {
        confirmed = co_await claimPayout(s);
    } else if (call == "propose_prediction_outcome") {
        confirmed = co_await settleMarket(s, false, details);
    } else if (call == "finalize_prediction_outcome_after_dispute_window" ||
               call == "admin_finalize_prediction_outcome") {
        confirmed = co_await settleMarket(s, true, details);
    } else {
        details["reason"] = Phase6bPostStateVerifier::kNoVerifierReason;
    }
    co_return PostStateVerification(
        confirmed ? PostStateVerificationStatus::confirmed : PostStateVerificationStatus::inconclusive, clock->now(),
        safeMap(details));
}

[[noreturn]] void notConnected() { throw StateError(std::string(Phase6bPostStateVerifier::kNotConnected)); }

}  // namespace

// Each function holds its own shared pointer to the connection. The captured api lives in the
// lambda object, not in the coroutine frame, so the returned reads must outlive every task started
// from them; verifyWith ensures this by holding them.
Phase6bPostStateReads Phase6bPostStateReads::ofRepository(std::shared_ptr<const Nuv> api) {
    Phase6bPostStateReads reads;
    reads.model = [api](BigInt id, Bytes at) -> QCoro::Task<std::optional<Phase6bModel>> {
        // Tested when a read is made, so this set of reads can be built from a null connection
        // without throwing.
        if (!api) notConnected();
        auto load = Phase6bChainRepository(*api).loadModel(std::move(id), std::move(at));
        co_return co_await std::move(load);
    };
    reads.prediction = [api](BigInt id, Bytes at) -> QCoro::Task<std::optional<Phase6bPrediction>> {
        if (!api) notConnected();
        auto load = Phase6bChainRepository(*api).loadPrediction(std::move(id), std::move(at));
        co_return co_await std::move(load);
    };
    reads.market = [api](BigInt tokenId, Bytes at) -> QCoro::Task<std::optional<Phase6bMarket>> {
        if (!api) notConnected();
        auto load = Phase6bChainRepository(*api).loadMarket(std::move(tokenId), std::move(at));
        co_return co_await std::move(load);
    };
    reads.position = [api](std::string account, BigInt tokenId,
                           Bytes at) -> QCoro::Task<std::optional<Phase6bPosition>> {
        if (!api) notConnected();
        // Here the block goes before the token id, unlike the function's own parameters and the
        // other loads, where the block comes last.
        auto load = Phase6bChainRepository(*api).loadPosition(std::move(account), std::move(at), std::move(tokenId));
        co_return co_await std::move(load);
    };
    return reads;
}

// The connection is passed on by copy and not moved, so the null test for connected_ sees the real
// pointer whichever member is initialized first.
Phase6bPostStateVerifier::Phase6bPostStateVerifier(std::shared_ptr<const Nuv> api, platform::Clock& clock)
    : reads_(std::make_shared<const Phase6bPostStateReads>(Phase6bPostStateReads::ofRepository(api))),
      connected_(api != nullptr),
      clock_(&clock) {}

Phase6bPostStateVerifier::Phase6bPostStateVerifier(Phase6bPostStateReads reads, platform::Clock& clock)
    : reads_(std::make_shared<const Phase6bPostStateReads>(std::move(reads))), clock_(&clock) {}

QCoro::Task<PostStateVerification> Phase6bPostStateVerifier::verify(TransactionLifecycleRecord record,
                                                                    std::optional<std::string> callName,
                                                                    std::optional<Json> arguments) const {
    // Runs at once up to its first read: nothing of this object is used after.
    if (!connected_) notConnected();
    // Both values have to be taken from the record before it is moved into verifyWith below. A
    // name or arguments given by the caller win over the record's own, even when the given
    // arguments are JSON null.
    std::string call = callName ? std::move(*callName) : record.call();
    Json args = arguments ? std::move(*arguments) : record.argumentsSummary();
    auto verification = verifyWith(reads_, clock_, std::move(record), std::move(call), std::move(args));
    co_return co_await std::move(verification);
}

// The closure holds a copy of the verifier, so it stays usable after this object is gone. The
// clock is shared through its pointer and must still be alive.
PostStateVerifier Phase6bPostStateVerifier::forRecords() const {
    return [self = *this](const TransactionLifecycleRecord& record) { return self.verify(record); };
}

// Fixes the name and arguments for every record passed later. They are handed to verify as copies,
// so the closure can be called more than once.
PostStateVerifier Phase6bPostStateVerifier::forCall(std::string callName, Json arguments) const {
    return [self = *this, callName = std::move(callName),
            arguments = std::move(arguments)](const TransactionLifecycleRecord& record) {
        return self.verify(record, callName, arguments);
    };
}

// Accepts the hash with or without 0x and requires 32 bytes, which is 64 hex digits. Bad digits
// and a wrong length raise the same StateError, so callers have one error to handle.
Bytes blockHashBytes(std::string_view hash) {
    Bytes out;
    try {
        out = crypto::fromHex(hash, crypto::HexPrefix::Optional);
    } catch (const FormatError&) {
        throw StateError("Finalized block hash is malformed.");
    }
    if (out.size() != 32) throw StateError("Finalized block hash is malformed.");
    return out;
}

// Null means that the value is JSON null or its text isn't an integer. No range is applied here;
// storableId does that where an id is meant for a read.
std::optional<BigInt> argumentId(const Json& value) {
    if (value.is_null()) return std::nullopt;
    // Unsigned has to be tested first, because is_number_integer is also true for unsigned values.
    // Read as signed, 18446744073709551615 would come out as -1.
    if (value.is_number_unsigned()) return BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer()) return BigInt(value.get<std::int64_t>());
    return parseInteger(textOf(value));
}

// Takes the first field with this name in event order, ignoring case, whichever event it belongs
// to.
std::optional<BigInt> eventId(const TransactionLifecycleRecord& record, std::string_view name) {
    const std::string wanted = lowered(name);
    for (const auto& event : record.relevantEvents()) {
        if (!event.fields().is_object()) continue;
        for (const auto& [key, value] : event.fields().items()) {
            // The first field found settles the answer: if its value is unreadable, the result is
            // null and later events aren't searched.
            if (lowered(key) == wanted) return argumentId(value);
        }
    }
    return std::nullopt;
}

// Converts a public key in hex to an address that can be compared with stored ones. Null input
// stays null, which callers read as no address.
std::optional<std::string> argumentAddress(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const std::string text(trimmed(textOf(value)));
    // Exactly 0x and 64 hex digits, 66 characters in all. Text in another form, including an
    // address already encoded, gets the marker below.
    if (text.size() == 66 && text.starts_with("0x")) {
        Bytes id;
        try {
            id = crypto::fromHex(text, crypto::HexPrefix::Required);
        } catch (const FormatError&) {
            // The underscores can't occur in an SS58 address, so this marker never equals one.
            return "__invalid_public_address__";
        }
        return crypto::ss58Encode(id);
    }
    return "__invalid_public_address__";
}

// Returns the first event of the pallet whose expected fields all match, or null. Extra fields in
// the event are ignored, and field names are compared exactly, unlike in eventId. The result
// points to the record's event, so it must not be kept longer than the record.
const LifecycleRelevantEvent* matchingAiEvent(const TransactionLifecycleRecord& record, std::string_view name,
                                              const Phase6bExpectedFields& expected) {
    for (const auto& event : record.relevantEvents()) {
        if (event.pallet() != "AiPredictions" || event.event() != name) continue;
        const Json& fields = event.fields();
        const bool all = std::all_of(expected.begin(), expected.end(), [&](const auto& entry) {
            // Stays null when the field is absent, which eventValueMatches treats as a mismatch.
            const Json* actual = nullptr;
            if (fields.is_object()) {
                const auto it = fields.find(entry.first);
                if (it != fields.end()) actual = &*it;
            }
            return eventValueMatches(actual, entry.second);
        });
        if (all) return &event;
    }
    return nullptr;
}

// The kind of the expected value decides how the JSON is read: an integer by value, an account as
// a list of bytes, text by name or content.
bool eventValueMatches(const Json* actual, const Phase6bExpectedValue& expected) {
    if (!actual || actual->is_null() || std::holds_alternative<std::monostate>(expected)) return false;
    // Compared as integers, so the number 42 and the text 42 both match an expected 42.
    if (const auto* id = std::get_if<BigInt>(&expected)) return argumentId(*actual) == *id;
    if (const auto* account = std::get_if<Bytes>(&expected)) {
        // The lengths must agree before the loop indexes both sides. Each item has to be an
        // integer equal to its byte, so an address written as text doesn't match.
        if (!actual->is_array() || actual->size() != account->size()) return false;
        for (std::size_t i = 0; i < account->size(); ++i) {
            const Json& item = (*actual)[i];
            if (!item.is_number_integer() || argumentId(item) != BigInt((*account)[i])) return false;
        }
        return true;
    }
    const std::string& text = std::get<std::string>(expected);
    // For an object the text is looked for among the keys and the values are ignored, so {"Yes":
    // null} matches Yes.
    if (actual->is_object()) {
        for (const auto& entry : actual->items()) {
            if (entry.key() == text) return true;
        }
        return false;
    }
    return textOf(*actual) == text;
}

}  // namespace nuv::workspace
