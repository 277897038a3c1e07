/*
 * Judges a call intent against views the caller has already loaded and yields either a sentence
 * saying why it must not go ahead or nothing. The preflight binds its arguments into one Context,
 * picks a rule by the call's name and returns that rule's first objection; ensureAllowed turns it
 * into a StateError. The stake, unstake, claim and tokenize rules add identity and argument checks
 * around the lifecycle functions, which see no intent. Each rule is an ordered chain: the check
 * that proves an optional view present stands before the lines that dereference it, so steps
 * cannot be reordered freely. No state is kept between calls.
 */
#include "predictions/action_policy.h"

#include "base/decimal.h"
#include "base/errors.h"

namespace nuv::predictions {

namespace {

using Reason = std::optional<std::string>;

// Holds references and a string_view, no copies, so it must not outlive the arguments of
// blockingReason, which fills it by position in this member order. An empty optional means the
// view is absent, and each rule has to test it before dereferencing.
struct Context {
    const Phase6bChainConfiguration& configuration;
    std::int64_t finalizedBlockNumber;
    const Phase6bCallIntent& intent;
    const std::optional<Phase6bMarket>& market;
    const std::optional<Phase6bModel>& model;
    const std::optional<Phase6bPosition>& position;
    const std::optional<Phase6bPrediction>& prediction;
    std::string_view signer;
};

// Returns a pointer to the element inside the intent's arguments, or null when the key is missing.
// The JSON type is not checked here, so callers test both the pointer and the type before reading
// a value.
const Json* argument(const Phase6bCallIntent& intent, std::string_view key) {
    const Json& arguments = intent.publicArguments();
    const auto it = arguments.find(key);
    return it == arguments.end() ? nullptr : &*it;
}

// A missing or unparsable argument counts as a mismatch, so an intent without the key is refused
// just as if the object were gone. The comparison is numeric: for id 7, the number 7 and the text
// "7" both match.
bool matches(const BigInt& id, const Phase6bCallIntent& intent, std::string_view key) {
    const auto value = detail::argumentBigInt(intent, key);
    return value && *value == id;
}

// Tells which side is paid under a final outcome. "Correct" pays Yes, "Incorrect" and "Fraudulent"
// pay No, and "Inconclusive" and "Cancelled" pay either side. An absent or unknown outcome pays
// nobody, and neither does a position whose side is not exactly "Yes" or "No".
bool positionCanClaimOutcome(const std::optional<std::string>& outcome, const std::string& side) {
    if (!outcome) return false;
    if (*outcome == "Correct") return side == "Yes";
    if (*outcome == "Incorrect" || *outcome == "Fraudulent") return side == "No";
    if (*outcome == "Inconclusive" || *outcome == "Cancelled") return side == "Yes" || side == "No";
    return false;
}

// The position the caller loaded must be the signer's own in the call's
// market: a view read for another account or market decides nothing here.
bool positionIsTheSignersInThisMarket(const Context& c) {
    if (!c.position) return true;  // absent: the rules below refuse on their own
    // The market is dereferenced without a test, so a rule may call this only after it has
    // returned on an absent market.
    return c.position->account == c.signer && c.position->tokenId == c.market->tokenId;
}

// An absent position is acceptable here, unlike in the unstake and claim rules: it simply means
// that the signer has no stake on the other side.
Reason stakeRule(const Context& c) {
    if (!c.market || !matches(c.market->tokenId, c.intent, "token_id")) return "the market no longer exists.";
    if (!Phase6bLifecyclePolicy::canStake(c.configuration, *c.market)) {
        return "fresh market configuration or state no longer permits staking.";
    }
    const auto amount = detail::argumentBigInt(c.intent, "amount");
    // The minimum itself is enough: with minStake 100, an amount of 99 is refused and 100 passes.
    // The empty case is tested first because the second operand dereferences the amount.
    if (!amount || *amount < c.configuration.minStake) return "the amount is below the current minimum stake.";
    if (!positionIsTheSignersInThisMarket(c)) return "the loaded position does not belong to the signer and this market.";
    const Json* side = argument(c.intent, "side");
    if (side && side->is_string() && Phase6bLifecyclePolicy::holdsOtherSide(c.position, side->get<std::string>())) {
        // The constant is a string_view while Reason holds a std::string, hence the explicit copy.
        return std::string(Phase6bActionPreflight::kOtherSideHeld);
    }
    return std::nullopt;
}

// Ownership is checked before canUnstake because the lifecycle function does not know the signer;
// it would accept somebody else's position.
Reason unstakeRule(const Context& c) {
    if (!c.market || !matches(c.market->tokenId, c.intent, "token_id")) return "the market no longer exists.";
    if (!positionIsTheSignersInThisMarket(c)) return "the loaded position does not belong to the signer and this market.";
    // Passing this check also proves that the position is present and holds more than zero, which
    // the amount and side checks below rely on when they dereference it.
    if (!Phase6bLifecyclePolicy::canUnstake(c.configuration, *c.market, c.position)) {
        return "fresh market or position state no longer permits unstaking.";
    }
    const auto amount = detail::argumentBigInt(c.intent, "amount");
    // A partial unstake is fine: with 50 staked, 1 to 50 pass, while 0 and 51 are refused.
    if (!amount || *amount <= 0 || *amount > c.position->amount) return "the unstake amount exceeds the current position.";
    const Json* side = argument(c.intent, "side");
    if (!side || !side->is_string() || side->get<std::string>() != c.position->side) {
        return "the selected side no longer matches the canonical position.";
    }
    return std::nullopt;
}

// Of the configuration switches only marketEconomicsEnabled matters here, so turning staking off
// does not block claims on finalized markets.
Reason claimRule(const Context& c) {
    if (!c.configuration.marketEconomicsEnabled) return "market economics are disabled.";
    if (!c.market || !matches(c.market->tokenId, c.intent, "token_id")) return "the market no longer exists.";
    if (!positionIsTheSignersInThisMarket(c)) return "the loaded position does not belong to the signer and this market.";
    if (!Phase6bLifecyclePolicy::canClaim(*c.market, c.position)) return "fresh settlement or position state is not claimable.";
    return std::nullopt;
}

// Shared start of the settlement rules, and the whole rule for admin_finalize_prediction_outcome.
// When it returns nothing the market is known to be present, which lets proposeSettlement and
// finalizeSettlement dereference it without a test of their own.
Reason settlementCommon(const Context& c) {
    if (!c.configuration.settlementEnabled) return "settlement is disabled.";
    if (!c.market || !matches(c.market->tokenId, c.intent, "token_id")) return "the market no longer exists.";
    if (c.market->burned) return "the market token is burned.";
    if (c.market->settlementStatus == "Finalized") return "the market is already settled.";
    return std::nullopt;
}

Reason proposeSettlement(const Context& c) {
    // A Reason converts to true when it holds a sentence, so the shared objection is returned at
    // once and the stricter status check runs only after the shared ones pass.
    if (Reason common = settlementCommon(c)) return common;
    if (c.market->settlementStatus != "NotStarted") return "settlement has already started.";
    return std::nullopt;
}

Reason finalizeSettlement(const Context& c) {
    if (Reason common = settlementCommon(c)) return common;
    const std::string& status = c.market->settlementStatus;
    if (status != "OutcomeProposed" && status != "DisputeWindowOpen") {
        return "settlement is not awaiting dispute-window finalization.";
    }
    if (!c.market->disputeUntil) return "the dispute-window state is unavailable.";
    // The window is closed at the block disputeUntil names: with disputeUntil 1000, finalized
    // block 999 is refused and 1000 passes. The cast keeps both sides of the comparison signed.
    if (c.finalizedBlockNumber < static_cast<std::int64_t>(*c.market->disputeUntil)) {
        return "the dispute window is still open.";
    }
    return std::nullopt;
}

Reason closeRule(const Context& c) {
    if (!c.prediction || !matches(c.prediction->id, c.intent, "prediction_id")) return "the prediction no longer exists.";
    if (c.prediction->status != "Open" && c.prediction->status != "Validated") {
        return "the prediction can no longer be closed.";
    }
    // Only the submitter qualifies; owning the prediction's model is not enough, unlike in
    // canTokenize.
    if (c.signer != c.prediction->submitter) return "the signer is not the canonical prediction submitter.";
    return std::nullopt;
}

Reason validationRule(const Context& c) {
    if (!c.configuration.isAuthorizedValidator(c.signer)) return "the signer is not in AuthorizedValidators.";
    if (!c.prediction || !matches(c.prediction->id, c.intent, "prediction_id")) return "the prediction no longer exists.";
    if (c.prediction->status != "Open") return "the prediction is no longer open.";
    // Expiry takes effect at the named block itself: with expiresAt 500, finalized block 499
    // passes and 500 is refused.
    if (static_cast<std::int64_t>(c.prediction->expiresAt) <= c.finalizedBlockNumber) {
        return "the prediction has expired at the latest finalized block.";
    }
    return std::nullopt;
}

// canTokenize tests the two switches again, but would fold them into its general refusal; testing
// them first gives each its own sentence.
Reason tokenizationRule(const Context& c) {
    if (!c.configuration.marketCreationEnabled) return "market creation is disabled.";
    if (!c.configuration.tokenizationEnabled) return "tokenization is disabled.";
    if (!c.prediction || !matches(c.prediction->id, c.intent, "prediction_id")) return "the prediction no longer exists.";
    // The model is tied to the prediction's modelId rather than to an intent argument, so the
    // prediction must be known to be present first.
    if (!c.model || c.model->id != c.prediction->modelId) return "the prediction model no longer exists.";
    if (!Phase6bLifecyclePolicy::canTokenize(c.configuration, *c.model, *c.prediction, c.signer)) {
        return "fresh prediction, model, or signer state does not permit tokenization.";
    }
    const Json* transferable = argument(c.intent, "transferable");
    // Only an explicit true is held against transfersEnabled; a request with false passes while
    // transfers are off.
    if (transferable && transferable->is_boolean() && transferable->get<bool>() && !c.configuration.transfersEnabled) {
        return "transferable tokens are disabled.";
    }
    return std::nullopt;
}

Reason predictionSubmission(const Context& c) {
    if (!c.configuration.predictionSubmissionEnabled) return "prediction submission is disabled.";
    if (!c.model || !matches(c.model->id, c.intent, "model_id")) return "the selected model no longer exists.";
    if (!c.model->active) return "the selected model is inactive.";
    if (c.configuration.requireModelApproval && c.model->governanceStatus != "Approved") {
        return "the selected model is not approved.";
    }
    // The owner always qualifies; anyone else must equal authorizedSubmitter, which is tested for
    // presence before it is dereferenced.
    if (c.signer != c.model->owner && (!c.model->authorizedSubmitter || c.signer != *c.model->authorizedSubmitter)) {
        return "the signer is no longer the model owner or authorized submitter.";
    }
    // The limit counts predictions already active, so with a limit of 5 a model holding 4 may add
    // one and a model holding 5 may not.
    if (c.model->activePredictions >= c.configuration.maxActivePredictionsPerModel) {
        return "the model reached its active-prediction limit.";
    }
    const auto expires = detail::argumentBigInt(c.intent, "expires_at");
    // 4294967295 is 2^32 - 1, the largest u32. There is no lower bound here: a negative expiry
    // gets past this line and is refused by the next one, as it cannot be above a block number of
    // zero or more.
    if (!expires || *expires > 4294967295) return "the expiry is outside the runtime u32 range.";
    if (*expires <= c.finalizedBlockNumber) return "the expiry is not after the latest finalized block.";
    return std::nullopt;
}

// "Rejected" is a dead end: all four calls routed here refuse it. "Suspended" is not, since
// approve_model passes from that status. Each call also refuses to repeat the status it would set,
// except set_model_submitter, which has no such status.
Reason governanceModel(const Context& c) {
    if (!c.model || !matches(c.model->id, c.intent, "model_id")) return "the target model no longer exists.";
    const std::string& call = c.intent.callName();
    const std::string& status = c.model->governanceStatus;
    if (call == "approve_model" && status == "Approved") return "the target model is already approved.";
    if (call == "approve_model" && status == "Rejected") return "a rejected model cannot be approved from stale wallet state.";
    if (call == "suspend_model" && status == "Suspended") return "the target model is already suspended.";
    if (call == "suspend_model" && status == "Rejected") return "the target model is rejected.";
    if (call == "reject_model" && status == "Rejected") return "the target model is already rejected.";
    if (call == "set_model_submitter" && status == "Rejected") return "the target model is rejected.";
    return std::nullopt;
}

// Works from the configuration alone: both switches must be on, and no loaded view is consulted.
Reason registerModel(const Context& c) {
    if (!c.configuration.modelRegistrationEnabled) return "model registration is disabled.";
    if (!c.configuration.publicModelRegistrationEnabled) return "public signed model registration is disabled.";
    return std::nullopt;
}

}  // namespace

// Reasons accumulate instead of stopping at the first: a governance intent on a mismatched runtime
// gets two, the runtime one first.
Phase6bActionAssessment Phase6bActionPolicy::assess(const Phase6bCallIntent& intent, bool runtimeMatches) {
    Phase6bActionAssessment assessment;
    if (!runtimeMatches) assessment.reasons.emplace_back("Runtime metadata does not match the approved bindings.");
    if (intent.audience() == Phase6bActionAudience::governance) {
        assessment.reasons.emplace_back("Governance actions are disabled in this build.");
    } else if (intent.audience() == Phase6bActionAudience::testingOperator) {
        assessment.reasons.emplace_back("Phase 6B testing tools are disabled in this build.");
    }
    // The audience is tested again rather than inferred from an empty list, so a value that none
    // of the branches above names stays refused even though no reason was added.
    assessment.allowed = intent.audience() == Phase6bActionAudience::participant && assessment.reasons.empty();
    return assessment;
}

Phase6bActionAssessment Phase6bActionPolicy::assess(const Phase6bCallIntent& intent,
                                                    const RuntimeCompatibilityResult& compatibility) {
    return assess(intent, compatibility.compatible && compatibility.participantSigningEnabled);
}

// Names are matched exactly, and a view the chosen rule does not use is ignored even when it is
// loaded. A new call stays refused until it gets a branch here.
std::optional<std::string> Phase6bActionPreflight::blockingReason(
    const Phase6bChainConfiguration& configuration, std::int64_t finalizedBlockNumber, const Phase6bCallIntent& intent,
    const std::optional<Phase6bMarket>& market, const std::optional<Phase6bModel>& model,
    const std::optional<Phase6bPosition>& position, const std::optional<Phase6bPrediction>& prediction,
    std::string_view signerAddress) {
    const Context c{configuration, finalizedBlockNumber, intent, market, model, position, prediction, signerAddress};
    const std::string& call = intent.callName();
    if (call == "register_model") return registerModel(c);
    if (call == "approve_model" || call == "suspend_model" || call == "reject_model" ||
        call == "set_model_submitter") {
        return governanceModel(c);
    }
    if (call == "submit_prediction") return predictionSubmission(c);
    if (call == "tokenize_prediction") return tokenizationRule(c);
    if (call == "validate_prediction") return validationRule(c);
    if (call == "close_prediction") return closeRule(c);
    if (call == "propose_prediction_outcome") return proposeSettlement(c);
    if (call == "finalize_prediction_outcome_after_dispute_window") return finalizeSettlement(c);
    // The shared checks alone decide, so this call passes from any status but "Finalized", even
    // while a dispute window is still open.
    if (call == "admin_finalize_prediction_outcome") return settlementCommon(c);
    if (call == "stake_on_prediction_outcome_side") return stakeRule(c);
    if (call == "unstake_from_prediction_outcome_side") return unstakeRule(c);
    if (call == "claim_prediction_market_payout") return claimRule(c);
    // Nothing is known of what the pallet would say: refuse rather than pass.
    return "the call has no fresh chain preflight rule.";
}

// Returns normally only when blockingReason has no objection; otherwise the intent's call path and
// the reason go into the exception text.
void Phase6bActionPreflight::ensureAllowed(const Phase6bChainConfiguration& configuration,
                                           std::int64_t finalizedBlockNumber, const Phase6bCallIntent& intent,
                                           const std::optional<Phase6bMarket>& market,
                                           const std::optional<Phase6bModel>& model,
                                           const std::optional<Phase6bPosition>& position,
                                           const std::optional<Phase6bPrediction>& prediction,
                                           std::string_view signerAddress) {
    const auto reason =
        blockingReason(configuration, finalizedBlockNumber, intent, market, model, position, prediction, signerAddress);
    if (reason) throw StateError("Fresh chain preflight blocked " + intent.callPath() + ": " + *reason);
}

// The order decides which reason is reported when several hold: configuration switches come first,
// then settlement, then the token's own state. A market that is both finalized and locked reports
// settled.
std::optional<Phase6bStakingBlock> Phase6bLifecyclePolicy::stakingBlock(const Phase6bChainConfiguration& configuration,
                                                                       const Phase6bMarket& market) {
    if (!configuration.stakingEnabled || !configuration.marketEconomicsEnabled) return Phase6bStakingBlock::stakingOff;
    if (market.settlementStatus == "Finalized") return Phase6bStakingBlock::settled;
    if (market.burned) return Phase6bStakingBlock::burned;
    if (market.frozen) return Phase6bStakingBlock::frozen;
    if (market.locked) return Phase6bStakingBlock::locked;
    return std::nullopt;
}

bool Phase6bLifecyclePolicy::canStake(const Phase6bChainConfiguration& configuration, const Phase6bMarket& market) {
    return !stakingBlock(configuration, market);
}

// The position's amount is not looked at, so a "Yes" position with amount zero still blocks "No".
// An absent position, or one whose side is neither "Yes" nor "No", blocks nothing.
bool Phase6bLifecyclePolicy::holdsOtherSide(const std::optional<Phase6bPosition>& position, std::string_view side) {
    if (!position || (position->side != "Yes" && position->side != "No")) return false;
    return position->side != side;
}

bool Phase6bLifecyclePolicy::canStakeSide(const Phase6bChainConfiguration& configuration,
                                          const Phase6bMarket& market,
                                          const std::optional<Phase6bPosition>& position, std::string_view side) {
    return canStake(configuration, market) && !holdsOtherSide(position, side);
}

// Whatever stops staking also stops unstaking, so a frozen or locked market gives marketClosed
// whatever the position holds. A result of none implies a present position with a positive amount;
// unstakeRule depends on that.
std::optional<Phase6bUnstakeBlock> Phase6bLifecyclePolicy::unstakeBlock(const Phase6bChainConfiguration& configuration,
                                                                         const Phase6bMarket& market,
                                                                         const std::optional<Phase6bPosition>& position) {
    if (!canStake(configuration, market)) return Phase6bUnstakeBlock::marketClosed;
    if (!configuration.allowUnstakeBeforeSettlement) return Phase6bUnstakeBlock::unstakingOff;
    if (!position) return Phase6bUnstakeBlock::noPosition;
    if (position->amount <= 0) return Phase6bUnstakeBlock::nothingStaked;
    return std::nullopt;
}

bool Phase6bLifecyclePolicy::canUnstake(const Phase6bChainConfiguration& configuration, const Phase6bMarket& market,
                                        const std::optional<Phase6bPosition>& position) {
    return !unstakeBlock(configuration, market, position);
}

// The presence test must stay ahead of the reads through position. Ownership and the market's
// identity are not checked here, so the caller must pass a position that belongs to this market.
bool Phase6bLifecyclePolicy::canClaim(const Phase6bMarket& market, const std::optional<Phase6bPosition>& position) {
    return market.settlementStatus == "Finalized" && position && position->amount > 0 && !position->claimed &&
           positionCanClaimOutcome(market.finalOutcome, position->side);
}

// A prediction that already carries a tokenId is refused, so it cannot be tokenized twice. The
// signer must be the prediction's submitter or the model's owner; the model's authorizedSubmitter
// gains nothing here unless it also submitted this prediction.
bool Phase6bLifecyclePolicy::canTokenize(const Phase6bChainConfiguration& configuration, const Phase6bModel& model,
                                         const Phase6bPrediction& prediction, std::string_view signer) {
    if (prediction.status != "Open" || prediction.tokenId) return false;
    if (configuration.requireModelApproval && model.governanceStatus != "Approved") return false;
    if (!model.active || !configuration.marketCreationEnabled || !configuration.tokenizationEnabled) return false;
    return signer == prediction.submitter || signer == model.owner;
}

namespace detail {

std::optional<BigInt> argumentBigInt(const Phase6bCallIntent& intent, std::string_view key) {
    const Json* value = argument(intent, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) {
        // Unsigned values are read as such because the upper half of the 64-bit range does not fit
        // a signed integer: 18446744073709551615 read as int64 would become -1.
        return value->is_number_unsigned() ? BigInt(value->get<std::uint64_t>()) : BigInt(value->get<std::int64_t>());
    }
    if (value->is_string()) return nuv::parseSignedInteger(value->get<std::string>());
    // Any other JSON kind reaches the parser as its serialized text, for example a boolean as
    // "true", so the parser decides whether it is a number.
    return nuv::parseSignedInteger(value->dump());
}

}  // namespace detail

}  // namespace nuv::predictions
