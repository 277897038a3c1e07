/*
 * Declares three read-only value classes and one open struct that feeds the first of them. Data
 * enters a class through its static fromJson, stays fixed behind const getters and leaves through
 * toJson. The struct can be filled freely, but its values become persisted totals only by passing
 * through JSON and the reader's checks. The getters for text, BigInt and optional fields return
 * references into the object, so a caller must copy what it needs to keep longer than the object
 * lives.
 */
#pragma once

// Chain evidence as the session checkpoint persists it: the session market's
// YES and NO totals around staking, and a market and a position as canonical
// storage showed them. Made only by reading JSON (the views' own JSON on the
// way in), so a view the readers refuse cannot be persisted.

#include "workspace/session_values.h"

#include <optional>
#include <string>

namespace nuv::workspace {

// The session market's YES and NO totals before and after staking, as the
// report observes them; its JSON is the persisted totals' JSON.
struct Phase6bMarketTotalsObservation {
    // The order of these fields matters: the persisted totals build this struct by position when
    // they write their JSON.
    BigInt yesBeforeBaseUnits;
    BigInt yesAfterBaseUnits;
    BigInt noBeforeBaseUnits;
    BigInt noAfterBaseUnits;
    // The default is the one symbol the persisted totals' reader accepts, so an observation that
    // changes it produces JSON which that reader refuses.
    std::string tokenSymbol = "NUVT";

    Json toJson() const;
};

// Has no setters, so an object of this class has passed the symbol check and can change only by
// assigning a whole other one.
class Phase6bPersistedMarketTotals {
public:
    static Phase6bPersistedMarketTotals fromJson(const Json& value);
    Json toJson() const;

    const BigInt& yesBeforeBaseUnits() const { return yesBefore_; }
    const BigInt& yesAfterBaseUnits() const { return yesAfter_; }
    const BigInt& noBeforeBaseUnits() const { return noBefore_; }
    const BigInt& noAfterBaseUnits() const { return noAfter_; }
    const std::string& tokenSymbol() const { return tokenSymbol_; }

private:
    // Private, so that outside code can't make an empty object that skipped the checks; fromJson
    // can still use it as a static member. Copying remains open to everyone.
    Phase6bPersistedMarketTotals() = default;
    BigInt yesBefore_, yesAfter_, noBefore_, noAfter_;
    std::string tokenSymbol_;
};

// One account's stake on one side of a market, accepted only with canonical storage as its
// provenance.
class Phase6bPersistedPositionEvidence {
public:
    static Phase6bPersistedPositionEvidence fromJson(const Json& value);
    Json toJson() const;

    const BigInt& tokenId() const { return tokenId_; }
    const BigInt& predictionId() const { return predictionId_; }
    const std::string& account() const { return account_; }
    // Holds exactly Yes or No, since fromJson throws on other text.
    const std::string& side() const { return side_; }
    const BigInt& amount() const { return amount_; }
    std::int64_t stakedAt() const { return stakedAt_; }
    // Empty when the JSON held null, so test it before use.
    const std::optional<std::int64_t>& updatedAt() const { return updatedAt_; }
    bool claimed() const { return claimed_; }
    const BigInt& stakeReturned() const { return stakeReturned_; }
    const BigInt& rewardPaid() const { return rewardPaid_; }
    const BigInt& slashed() const { return slashed_; }
    const std::string& provenance() const { return provenance_; }

private:
    Phase6bPersistedPositionEvidence() = default;
    BigInt tokenId_, predictionId_;
    std::string account_, side_;
    BigInt amount_;
    // The initial values of the plain integers and booleans keep them defined between construction
    // and the reads in fromJson, which then overwrites them.
    std::int64_t stakedAt_ = 0;
    std::optional<std::int64_t> updatedAt_;
    bool claimed_ = false;
    BigInt stakeReturned_, rewardPaid_, slashed_;
    std::string provenance_;
};

// A market as read at one moment; nothing here refreshes it. The totals and flags are kept as
// given and aren't checked against one another.
class Phase6bPersistedMarketEvidence {
public:
    static Phase6bPersistedMarketEvidence fromJson(const Json& value);
    Json toJson() const;

    const BigInt& tokenId() const { return tokenId_; }
    const BigInt& predictionId() const { return predictionId_; }
    const std::string& owner() const { return owner_; }
    const std::string& metadataReference() const { return metadataReference_; }
    std::int64_t createdAt() const { return createdAt_; }
    bool transferable() const { return transferable_; }
    bool frozen() const { return frozen_; }
    bool burned() const { return burned_; }
    bool locked() const { return locked_; }
    const BigInt& yesTotal() const { return yesTotal_; }
    const BigInt& noTotal() const { return noTotal_; }
    // Free text as far as this class is concerned: no list of allowed statuses is enforced on
    // reading.
    const std::string& settlementStatus() const { return settlementStatus_; }
    const std::optional<std::string>& proposedOutcome() const { return proposedOutcome_; }
    const std::optional<std::string>& finalOutcome() const { return finalOutcome_; }
    // Empty when no time was stored, which differs from a stored 0.
    const std::optional<std::int64_t>& disputeUntil() const { return disputeUntil_; }
    const BigInt& totalStakeAtFinalization() const { return totalStakeAtFinalization_; }
    const BigInt& feesCollected() const { return feesCollected_; }
    const BigInt& remaindersCollected() const { return remaindersCollected_; }
    const BigInt& totalPaid() const { return totalPaid_; }
    const BigInt& totalRefunded() const { return totalRefunded_; }
    const BigInt& totalSlashed() const { return totalSlashed_; }
    const std::string& provenance() const { return provenance_; }

private:
    Phase6bPersistedMarketEvidence() = default;
    BigInt tokenId_, predictionId_;
    std::string owner_, metadataReference_;
    std::int64_t createdAt_ = 0;
    bool transferable_ = false, frozen_ = false, burned_ = false, locked_ = false;
    BigInt yesTotal_, noTotal_;
    std::string settlementStatus_;
    // Two separate optionals, because each outcome can be null without the other and no rule
    // linking them is applied here.
    std::optional<std::string> proposedOutcome_, finalOutcome_;
    std::optional<std::int64_t> disputeUntil_;
    BigInt totalStakeAtFinalization_, feesCollected_, remaindersCollected_, totalPaid_, totalRefunded_, totalSlashed_;
    std::string provenance_;
};

}  // namespace nuv::workspace
