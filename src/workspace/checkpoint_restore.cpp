/*
 * Rebuilds the workspace's report, market, position and totals values from the evidence held in a
 * stored checkpoint. The report is read key by key from the snapshot's JSON, through small readers
 * that throw FormatError on a wrong type or form, and its totals use the same conversion as totals
 * restored on their own. Market and position come from evidence objects that are already typed, so
 * the check made here is the narrowing of their block numbers. The functions share no state and
 * depend on no order of calls.
 */
#include "workspace/checkpoint_restore.h"

#include "base/errors.h"
#include "workspace/strict_json.h"

#include <limits>

namespace nuv::workspace {

using namespace detail;
using predictions::Phase6bDataProvenance;

namespace {

[[noreturn]] void refuse(const std::string& text) { throw FormatError(text); }

// A decimal text, optionally signed, as an integer.
BigInt signedDecimal(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    std::optional<BigInt> read;
    // Amounts are accepted only as text: a JSON number such as 100 leaves the result empty and is
    // refused just like text that does not parse.
    if (value.is_string()) read = signedDecimalValue(value.get_ref<const std::string&>());
    if (!read) refuse(key + " must be a decimal string.");
    return *std::move(read);
}

std::uint32_t blockNumber(std::int64_t value, const char* key) {
    // The range is checked before the cast because the cast would wrap silently: 4294967296 would
    // become block 0 and -1 would become block 4294967295.
    if (value < 0 || value > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
        refuse(std::string(key) + " is outside the block number range.");
    }
    return std::uint32_t(value);
}

std::optional<std::uint32_t> blockNumber(const std::optional<std::int64_t>& value, const char* key) {
    // An absent block number stays absent; turning it into 0 would name a real block.
    if (!value) return std::nullopt;
    return blockNumber(*value, key);
}

SessionTime dateTime(const Json& map, const std::string& key) {
    const Json& value = map.at(key);
    if (!value.is_string()) refuse(key + " must be an ISO-8601 string.");
    const auto parsed = parseIsoDateTime(value.get_ref<const std::string&>());
    if (!parsed) refuse(key + " must be a valid ISO-8601 date-time.");
    return *parsed;
}

}  // namespace

Phase6bMarketTotalsObservation totalsFromCheckpoint(const Phase6bPersistedMarketTotals& totals) {
    // The four amounts are filled by position, yes before no and before ahead of after. They share
    // one type, so a swapped pair would still compile.
    Phase6bMarketTotalsObservation out{totals.yesBeforeBaseUnits(), totals.yesAfterBaseUnits(),
                                       totals.noBeforeBaseUnits(), totals.noAfterBaseUnits()};
    out.tokenSymbol = "NUVT";
    return out;
}

// Everything is gathered in Args first and the report is built only at the end, so a refusal at
// any key leaves no half-filled report behind.
Phase6bTestReport reportFromCheckpoint(const Phase6bCompletedReportSnapshot& snapshot) {
    const Json& map = snapshot.map();
    if (!map.is_object()) refuse("The completed report snapshot must be a JSON object.");
    Phase6bTestReport::Args a;

    for (const Json& element : objectList(map.at("balancesBeforeAfter"), "balancesBeforeAfter")) {
        if (!element.is_object()) refuse("balancesBeforeAfter must contain only objects.");
        // The arguments go by position: address, amount before, amount after, symbol. The two
        // amounts are integers here, whereas the treasury observations further down keep their
        // before and after as plain strings.
        a.balancesBeforeAfter.emplace_back(requiredString(element, "publicAddress"),
                                           signedDecimal(element, "beforeBaseUnits"),
                                           signedDecimal(element, "afterBaseUnits"),
                                           requiredString(element, "tokenSymbol"));
    }
    const Json& totals = map.at("yesNoTotalsBeforeAfter");
    // A stored null leaves the optional totals unset, which keeps "not observed" apart from totals
    // of zero.
    if (!totals.is_null()) a.yesNoTotalsBeforeAfter = totalsFromCheckpoint(Phase6bPersistedMarketTotals::fromJson(totals));
    for (const Json& element : objectList(map.at("treasuryAndFeeObservations"), "treasuryAndFeeObservations")) {
        if (!element.is_object()) refuse("treasuryAndFeeObservations must contain only objects.");
        a.treasuryAndFeeObservations.emplace_back(requiredString(element, "label"), requiredString(element, "before"),
                                                  requiredString(element, "after"), requiredString(element, "detail"));
    }

    a.walletAppVersion = requiredString(map, "walletAppVersion");
    a.platform = requiredString(map, "platform");
    a.endpoint = requiredString(map, "endpoint");
    a.genesisHash = requiredString(map, "genesisHash");
    a.runtimeSpecName = requiredString(map, "runtimeSpecName");
    a.metadataFingerprint = requiredString(map, "metadataFingerprint");
    a.testSessionId = requiredString(map, "testSessionId");
    a.settlementResult = requiredString(map, "settlementResult");
    a.claimResult = requiredString(map, "claimResult");
    a.postStateVerification = requiredString(map, "postStateVerification");
    // The spec version must be present as an integer, while the four versions and indexes after it
    // may be null and then stay unset.
    a.runtimeSpecVersion = requiredInt(map, "runtimeSpecVersion");
    a.transactionVersion = nullableInt(map, "transactionVersion");
    a.metadataVersion = nullableInt(map, "metadataVersion");
    a.aiStorageVersion = nullableInt(map, "aiStorageVersion");
    a.aiPalletIndex = nullableInt(map, "aiPalletIndex");
    a.runtimeWasmHash = nullableString(map, "runtimeWasmHash");
    a.modelId = nullableString(map, "modelId");
    a.predictionId = nullableString(map, "predictionId");
    a.marketId = nullableString(map, "marketId");
    a.startTimestamp = dateTime(map, "startTimestamp");
    a.endTimestamp = dateTime(map, "endTimestamp");
    a.participatingPublicAddresses = stringList(map.at("participatingPublicAddresses"), "participatingPublicAddresses");
    a.warnings = stringList(map.at("warnings"), "warnings");
    for (const Json& stage : objectList(map.at("stages"), "stages")) a.stages.push_back(Phase6bStageRecord::fromJson(stage));
    const Json& additional = map.at("additionalEvidence");
    if (!additional.is_object()) refuse("additionalEvidence must be a JSON object.");
    // Only the outer type is checked here; the object's entries are handed on as they were stored.
    a.additionalEvidence = additional;
    return Phase6bTestReport(std::move(a));
}

predictions::Phase6bMarket marketFromCheckpoint(const Phase6bPersistedMarketEvidence& e) {
    predictions::Phase6bMarket m;
    m.tokenId = e.tokenId();
    m.predictionId = e.predictionId();
    m.owner = e.owner();
    m.metadataReference = e.metadataReference();
    // The evidence holds block numbers as 64-bit integers and the market as 32-bit ones, so a
    // value that does not fit fails the whole restore instead of being cut short.
    m.createdAt = blockNumber(e.createdAt(), "createdAt");
    m.transferable = e.transferable();
    m.frozen = e.frozen();
    m.burned = e.burned();
    m.locked = e.locked();
    m.yesTotal = e.yesTotal();
    m.noTotal = e.noTotal();
    m.settlementStatus = e.settlementStatus();
    m.proposedOutcome = e.proposedOutcome();
    m.finalOutcome = e.finalOutcome();
    m.disputeUntil = blockNumber(e.disputeUntil(), "disputeUntil");
    m.totalStakeAtFinalization = e.totalStakeAtFinalization();
    m.feesCollected = e.feesCollected();
    m.remaindersCollected = e.remaindersCollected();
    m.totalPaid = e.totalPaid();
    m.totalRefunded = e.totalRefunded();
    m.totalSlashed = e.totalSlashed();
    // The provenance is set here and not read from the evidence, so a restored market carries this
    // value whatever the evidence holds.
    m.provenance = Phase6bDataProvenance::canonicalStorage;
    return m;
}

predictions::Phase6bPosition positionFromCheckpoint(const Phase6bPersistedPositionEvidence& e) {
    predictions::Phase6bPosition p;
    p.tokenId = e.tokenId();
    p.predictionId = e.predictionId();
    p.account = e.account();
    p.side = e.side();
    p.amount = e.amount();
    // Both block numbers go through the range check, and the key passed along is the name that
    // appears in the refusal.
    p.stakedAt = blockNumber(e.stakedAt(), "stakedAt");
    p.updatedAt = blockNumber(e.updatedAt(), "updatedAt");
    p.claimed = e.claimed();
    p.stakeReturned = e.stakeReturned();
    p.rewardPaid = e.rewardPaid();
    p.slashed = e.slashed();
    p.provenance = Phase6bDataProvenance::canonicalStorage;
    return p;
}

}  // namespace nuv::workspace
