/*
 * Turns three evidence classes to and from JSON, with fromJson as the gate and toJson as its
 * mirror. Each fromJson hands its field names to strictMap, starts from an empty object, fills it
 * field by field and returns it, so a throw part way leaves the caller with nothing half read.
 * Fixed values (token symbol, side, provenance) are checked as soon as they are read, and a wrong
 * one raises FormatError. A field added to a class has to be added to the name list, to the read
 * and to the write, or the JSON no longer makes the round trip.
 */
#include "workspace/market_evidence.h"

#include "base/errors.h"
#include "workspace/strict_json.h"

namespace nuv::workspace {

using namespace detail;

namespace {

// Both evidence readers compare provenance with this exact text, so changing it would make them
// refuse evidence persisted earlier.
const char* const kCanonicalStorage = "canonicalStorage";

}  // namespace

// The four amounts are read independently of one another; nothing here relates a before amount to
// its after amount.
Phase6bPersistedMarketTotals Phase6bPersistedMarketTotals::fromJson(const Json& value) {
    const Json& map = strictMap(value, "market totals",
                               {"tokenSymbol", "yesBeforeBaseUnits", "yesAfterBaseUnits", "noBeforeBaseUnits",
                                "noAfterBaseUnits"});
    Phase6bPersistedMarketTotals out;
    out.tokenSymbol_ = requiredString(map, "tokenSymbol");
    // One symbol is accepted, compared exactly: nuvt in lower case is refused like any other text.
    if (out.tokenSymbol_ != "NUVT") throw FormatError("Persisted market token symbol is invalid.");
    out.yesBefore_ = requiredBigInt(map, "yesBeforeBaseUnits");
    out.yesAfter_ = requiredBigInt(map, "yesAfterBaseUnits");
    out.noBefore_ = requiredBigInt(map, "noBeforeBaseUnits");
    out.noAfter_ = requiredBigInt(map, "noAfterBaseUnits");
    return out;
}

Json Phase6bMarketTotalsObservation::toJson() const {
    Json out = Json::object();
    out["tokenSymbol"] = tokenSymbol;
    // Amounts leave as decimal text because they are BigInt and may be larger than a JSON number
    // can carry exactly. For instance, 9007199254740993 is rounded by a reader that holds numbers
    // as doubles.
    out["yesBeforeBaseUnits"] = decimalText(yesBeforeBaseUnits);
    out["yesAfterBaseUnits"] = decimalText(yesAfterBaseUnits);
    out["noBeforeBaseUnits"] = decimalText(noBeforeBaseUnits);
    out["noAfterBaseUnits"] = decimalText(noAfterBaseUnits);
    return out;
}

Json Phase6bPersistedMarketTotals::toJson() const {
    // Delegates so that the key names are written in one place. The braces fill the observation by
    // position, so this order has to follow its field declarations; swapping two amounts would
    // still compile and would store them under the wrong keys.
    return Phase6bMarketTotalsObservation{yesBefore_, yesAfter_, noBefore_, noAfter_, tokenSymbol_}.toJson();
}

// Side and provenance are tested before the other fields are read, so evidence wrong in either is
// reported for that reason first.
Phase6bPersistedPositionEvidence Phase6bPersistedPositionEvidence::fromJson(const Json& value) {
    const Json& map = strictMap(value, "position evidence",
                               {"tokenId", "predictionId", "account", "side", "amount", "stakedAt", "updatedAt",
                                "claimed", "stakeReturned", "rewardPaid", "slashed", "provenance"});
    Phase6bPersistedPositionEvidence out;
    out.side_ = requiredString(map, "side");
    // The comparison is case-sensitive: Yes and No pass, while yes or an empty string throws.
    if (out.side_ != "Yes" && out.side_ != "No") throw FormatError("Persisted position side is invalid.");
    out.provenance_ = requiredString(map, "provenance");
    if (out.provenance_ != kCanonicalStorage) {
        throw FormatError("Only canonical-storage position evidence can be resumed.");
    }
    out.tokenId_ = requiredBigInt(map, "tokenId");
    out.predictionId_ = requiredBigInt(map, "predictionId");
    out.account_ = requiredString(map, "account");
    out.amount_ = requiredBigInt(map, "amount");
    out.stakedAt_ = requiredNonNegativeInt(map, "stakedAt");
    // Unlike stakedAt, this time may be null, and the null is kept as an empty optional instead of
    // being turned into 0, which would read as a real time.
    out.updatedAt_ = nullableNonNegativeInt(map, "updatedAt");
    out.claimed_ = requiredBool(map, "claimed");
    out.stakeReturned_ = requiredBigInt(map, "stakeReturned");
    out.rewardPaid_ = requiredBigInt(map, "rewardPaid");
    out.slashed_ = requiredBigInt(map, "slashed");
    return out;
}

Json Phase6bPersistedPositionEvidence::toJson() const {
    Json out = Json::object();
    out["tokenId"] = decimalText(tokenId_);
    out["predictionId"] = decimalText(predictionId_);
    out["account"] = account_;
    out["side"] = side_;
    out["amount"] = decimalText(amount_);
    // Times are written as JSON numbers, unlike the amounts, which matches the integer readers
    // used for them in fromJson.
    out["stakedAt"] = stakedAt_;
    // A missing time is written as an explicit null, so the key stays in the object and the name
    // list in fromJson still fits.
    out["updatedAt"] = nullableJson(updatedAt_);
    out["claimed"] = claimed_;
    out["stakeReturned"] = decimalText(stakeReturned_);
    out["rewardPaid"] = decimalText(rewardPaid_);
    out["slashed"] = decimalText(slashed_);
    out["provenance"] = provenance_;
    return out;
}

// Provenance is the one field compared with a fixed value here. The settlement status and both
// outcomes are taken as the text given, so code using them has to cope with names it doesn't know.
Phase6bPersistedMarketEvidence Phase6bPersistedMarketEvidence::fromJson(const Json& value) {
    const Json& map = strictMap(value, "market evidence",
                               {"tokenId", "predictionId", "owner", "metadataReference", "createdAt", "transferable",
                                "frozen", "burned", "locked", "yesTotal", "noTotal", "settlementStatus",
                                "proposedOutcome", "finalOutcome", "disputeUntil", "totalStakeAtFinalization",
                                "feesCollected", "remaindersCollected", "totalPaid", "totalRefunded", "totalSlashed",
                                "provenance"});
    Phase6bPersistedMarketEvidence out;
    out.provenance_ = requiredString(map, "provenance");
    if (out.provenance_ != kCanonicalStorage) {
        throw FormatError("Only canonical-storage market evidence can be resumed.");
    }
    out.tokenId_ = requiredBigInt(map, "tokenId");
    out.predictionId_ = requiredBigInt(map, "predictionId");
    out.owner_ = requiredString(map, "owner");
    out.metadataReference_ = requiredString(map, "metadataReference");
    out.createdAt_ = requiredNonNegativeInt(map, "createdAt");
    out.transferable_ = requiredBool(map, "transferable");
    out.frozen_ = requiredBool(map, "frozen");
    out.burned_ = requiredBool(map, "burned");
    out.locked_ = requiredBool(map, "locked");
    out.yesTotal_ = requiredBigInt(map, "yesTotal");
    out.noTotal_ = requiredBigInt(map, "noTotal");
    out.settlementStatus_ = requiredString(map, "settlementStatus");
    // Null means there is no outcome and stays distinct from an empty string through both
    // directions.
    out.proposedOutcome_ = nullableString(map, "proposedOutcome");
    out.finalOutcome_ = nullableString(map, "finalOutcome");
    out.disputeUntil_ = nullableNonNegativeInt(map, "disputeUntil");
    out.totalStakeAtFinalization_ = requiredBigInt(map, "totalStakeAtFinalization");
    out.feesCollected_ = requiredBigInt(map, "feesCollected");
    out.remaindersCollected_ = requiredBigInt(map, "remaindersCollected");
    out.totalPaid_ = requiredBigInt(map, "totalPaid");
    out.totalRefunded_ = requiredBigInt(map, "totalRefunded");
    out.totalSlashed_ = requiredBigInt(map, "totalSlashed");
    return out;
}

// Writes the same keys that fromJson lists. The two outcomes and disputeUntil are written even
// when empty, as null, so an unsettled market can be read back.
Json Phase6bPersistedMarketEvidence::toJson() const {
    Json out = Json::object();
    out["tokenId"] = decimalText(tokenId_);
    out["predictionId"] = decimalText(predictionId_);
    out["owner"] = owner_;
    out["metadataReference"] = metadataReference_;
    out["createdAt"] = createdAt_;
    out["transferable"] = transferable_;
    out["frozen"] = frozen_;
    out["burned"] = burned_;
    out["locked"] = locked_;
    out["yesTotal"] = decimalText(yesTotal_);
    out["noTotal"] = decimalText(noTotal_);
    out["settlementStatus"] = settlementStatus_;
    out["proposedOutcome"] = nullableJson(proposedOutcome_);
    out["finalOutcome"] = nullableJson(finalOutcome_);
    out["disputeUntil"] = nullableJson(disputeUntil_);
    out["totalStakeAtFinalization"] = decimalText(totalStakeAtFinalization_);
    out["feesCollected"] = decimalText(feesCollected_);
    out["remaindersCollected"] = decimalText(remaindersCollected_);
    out["totalPaid"] = decimalText(totalPaid_);
    out["totalRefunded"] = decimalText(totalRefunded_);
    out["totalSlashed"] = decimalText(totalSlashed_);
    out["provenance"] = provenance_;
    return out;
}

}  // namespace nuv::workspace
