/*
 * Turns decoded chain records into flat view structs: account ids become SS58 text, enum values
 * their JSON names, and byte fields go through hexBytes or humanBytes. The functions keep no state
 * and fetch nothing, so the caller gathers the records, totals and id lists first. A record that
 * may be absent arrives as an optional, and the builder that takes it picks the values that stand
 * in for it.
 */
#include "predictions/view_builders.h"

#include "platform/crypto/ss58.h"

namespace nuv::predictions {

namespace {

template <class E>
std::string nameOf(E value) {
    return std::string(types::jsonName(value));
}

// Keeps absence as absence, so that a view can tell a missing outcome from a named one.
template <class E>
std::optional<std::string> optionalName(const std::optional<E>& value) {
    if (!value) return std::nullopt;
    return nameOf(*value);
}

std::optional<std::string> optionalAccount(const std::optional<Bytes>& accountId) {
    if (!accountId) return std::nullopt;
    return accountText(*accountId);
}

}  // namespace

// Uses one network prefix for each account, so that addresses from different views can be compared
// as strings.
std::string accountText(const Bytes& accountId) {
    return crypto::ss58Encode(accountId, crypto::kNuvSs58Prefix);
}

// A model without a governance record is shown as "Pending", with no submitter and with its
// registration time as the governance time. Without stats the total is 0. activePredictions and
// predictionIds are not checked against that total, so 3 ids beside a total of 0 pass through
// unchanged.
Phase6bModel modelView(const BigInt& id, const ai::AiModel& record,
                       const std::optional<ai::ModelGovernance>& governance,
                       const std::optional<ai::ModelStats>& stats, std::uint32_t activePredictions,
                       std::vector<BigInt> predictionIds) {
    return Phase6bModel{
        .id = id,
        .owner = accountText(record.owner),
        .modelHash = hexBytes(record.modelHash),
        .metadataReference = humanBytes(record.metadataUri),
        .registeredAt = record.registeredAt,
        .updatedAt = record.updatedAt,
        .active = record.active,
        .governanceStatus = governance ? nameOf(governance->status) : std::string("Pending"),
        .authorizedSubmitter = governance ? optionalAccount(governance->authorizedSubmitter) : std::nullopt,
        .governanceUpdatedAt = governance ? governance->updatedAt : record.registeredAt,
        .totalPredictions = stats ? stats->totalPredictions : BigInt(0),
        .activePredictions = activePredictions,
        .predictionIds = std::move(predictionIds),
    };
}

// The status is the recorded one: expiresAt is copied and not compared with the current time, so a
// prediction past its expiry keeps its stored status name. tokenId is not taken from the record;
// the caller must supply it.
Phase6bPrediction predictionView(const BigInt& id, const ai::Prediction& record, std::optional<BigInt> tokenId) {
    return Phase6bPrediction{
        .id = id,
        .modelId = record.modelId,
        .submitter = accountText(record.submitter),
        .domain = nameOf(record.domain),
        .categoryCode = humanBytes(record.categoryCode),
        .predictionHash = hexBytes(record.predictionHash),
        .metadataReference = humanBytes(record.metadataUri),
        .confidence = record.confidence,
        .createdAt = record.createdAt,
        .expiresAt = record.expiresAt,
        .status = nameOf(record.status),
        .outcome = optionalName(record.outcome),
        .validator = optionalAccount(record.validator),
        .validatedAt = record.validatedAt,
        .tokenId = std::move(tokenId),
    };
}

// Without a settlement record the status reads "NotStarted", both outcomes and disputeUntil are
// empty and totalStakeAtFinalization is 0. That 0 says nothing of the current stakes: a yesTotal
// of 30 and a noTotal of 20 still show as given.
Phase6bMarket marketView(const BigInt& tokenId, const ai::PredictionToken& token, const BigInt& yesTotal,
                         const BigInt& noTotal, const std::optional<ai::PredictionTokenSettlement>& settlement,
                         bool locked, const ai::PredictionMarketAccounting& accounting) {
    return Phase6bMarket{
        .tokenId = tokenId,
        .predictionId = token.predictionId,
        .owner = accountText(token.owner),
        .metadataReference = humanBytes(token.metadataUri),
        .createdAt = token.createdAt,
        .transferable = token.transferable,
        .frozen = token.frozen,
        .burned = token.burned,
        .locked = locked,
        .yesTotal = yesTotal,
        .noTotal = noTotal,
        .settlementStatus = settlement ? nameOf(settlement->status) : std::string("NotStarted"),
        .proposedOutcome = settlement ? optionalName(settlement->proposedOutcome) : std::nullopt,
        .finalOutcome = settlement ? optionalName(settlement->finalOutcome) : std::nullopt,
        .disputeUntil = settlement ? settlement->disputeUntil : std::nullopt,
        .totalStakeAtFinalization = settlement ? settlement->totalStakeAtFinalization : BigInt(0),
        .feesCollected = accounting.feesCollected,
        .remaindersCollected = accounting.remaindersCollected,
        .totalPaid = accounting.totalPaid,
        .totalRefunded = accounting.totalRefunded,
        .totalSlashed = accounting.totalSlashed,
    };
}

std::optional<Phase6bPosition> positionView(const BigInt& tokenId, const ai::PredictionToken& token,
                                            const std::string& account,
                                            const std::optional<ai::PredictionSideStake>& stake,
                                            const std::optional<ai::PredictionSidePayoutClaim>& claim) {
    // Either record alone makes a position, as a claim without a stake still has payouts to show.
    if (!stake && !claim) return std::nullopt;
    // A stake of 50 without a claim gives amount 50, claimed false and zero payouts. A claim alone
    // gives side "Unknown", amount 0 and claimed true with the claim's own figures; stakedAt 0
    // then means that no stake record was given, not a time.
    return Phase6bPosition{
        .tokenId = tokenId,
        .predictionId = token.predictionId,
        .account = account,
        .side = stake ? nameOf(stake->side) : std::string("Unknown"),
        .amount = stake ? stake->amount : BigInt(0),
        .stakedAt = stake ? stake->stakedAt : 0,
        .updatedAt = stake ? stake->updatedAt : std::nullopt,
        .claimed = claim.has_value(),
        .stakeReturned = claim ? claim->stakeReturned : BigInt(0),
        .rewardPaid = claim ? claim->rewardPaid : BigInt(0),
        .slashed = claim ? claim->slashed : BigInt(0),
    };
}

Phase6bChainConfiguration configurationView(const ChainSettings& settings,
                                            std::optional<std::string> validatorAccount,
                                            bool validatorAccountAuthorized) {
    // A true flag without an account becomes false, so the view cannot report an authorized
    // validator that it does not name.
    const bool authorized = validatorAccount.has_value() && validatorAccountAuthorized;
    // The switches are copied one by one and not combined: stakingEnabled can be true while
    // marketEconomicsEnabled is false, so a reader that depends on several must test each.
    return Phase6bChainConfiguration{
        .modelRegistrationEnabled = settings.onboarding.modelRegistrationEnabled,
        .predictionSubmissionEnabled = settings.onboarding.predictionSubmissionEnabled,
        .marketCreationEnabled = settings.onboarding.marketCreationEnabled,
        .publicModelRegistrationEnabled = settings.onboarding.publicModelRegistrationEnabled,
        .requireModelApproval = settings.onboarding.requireModelApproval,
        .maxActivePredictionsPerModel = settings.onboarding.maxActivePredictionsPerModel,
        .tokenizationEnabled = settings.tokenization.tokenizationEnabled,
        .transfersEnabled = settings.tokenization.transfersEnabled,
        .stakingEnabled = settings.staking.stakingEnabled,
        .minStake = settings.staking.minStake,
        .settlementEnabled = settings.settlement.settlementEnabled,
        .settlementEconomicsEnabled = settings.settlementEconomics.economicsEnabled,
        .marketEconomicsEnabled = settings.marketEconomics.marketEnabled,
        .allowUnstakeBeforeSettlement = settings.marketEconomics.allowUnstakeBeforeSettlement,
        .marketFeesEnabled = settings.marketEconomics.feesEnabled,
        .marketFeeBps = settings.marketEconomics.feeBps,
        .validatorAccount = std::move(validatorAccount),
        .validatorAccountAuthorized = authorized,
    };
}

}  // namespace nuv::predictions
