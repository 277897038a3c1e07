/*
 * Turns the views into ordered JSON and byte strings into display text. Big integers leave as
 * decimal strings and missing optionals as null, so a view of one type has the same keys whatever
 * it holds. The toJson methods share the small helpers below and read nothing but their own view.
 * The validator check at the end works on the configuration view alone.
 */
#include "predictions/views.h"

#include "platform/crypto/hex.h"
#include "base/utf_text.h"
#include "wallet/text.h"

namespace nuv::predictions {

namespace {

// A string, because a JSON number here holds at most 64 bits: 18446744073709551616 (2^64) would
// already not fit, while the text keeps all its digits.
Json decimal(const BigInt& value) {
    return value.str();
}

// A missing value becomes null instead of leaving its key out, so readers can tell "none" from an
// unknown field.
template <class T>
Json optional(const std::optional<T>& value) {
    if (!value) return nullptr;
    return *value;
}

// Big integers need their own overload by name, since the plain one would hand the BigInt to Json
// directly instead of as text.
Json optionalDecimal(const std::optional<BigInt>& value) {
    if (!value) return nullptr;
    return decimal(*value);
}

}  // namespace

// The argument is unnamed because the enum has a single value; a second one needs a real choice
// here. The result points at a literal and stays valid.
std::string_view provenanceName(Phase6bDataProvenance) {
    return "canonicalStorage";
}

std::string provenanceText(Phase6bDataProvenance provenance) {
    return "Phase6bDataProvenance." + std::string(provenanceName(provenance));
}

std::string hexBytes(ByteView bytes) {
    return crypto::toHex(bytes, true);
}

// Bytes 48 69 give "Hi"; 48 00 are valid UTF-8 too, but the zero byte makes the result "0x4800".
std::string humanBytes(ByteView bytes) {
    if (bytes.empty()) return {};
    std::string text = toString(bytes);
    if (!isValidUtf8(text)) return hexBytes(bytes);
    // In valid UTF-8 every code point below 32 is a byte of its own.
    for (const std::uint8_t byte : bytes) {
        // Tab, line feed and carriage return (9, 10, 13) stay text; one other byte below 32 turns
        // the whole value to hex, not just that byte.
        if (byte < 32 && byte != 9 && byte != 10 && byte != 13) return hexBytes(bytes);
    }
    return text;
}

// The JSON type keeps insertion order, so the order of the entries below is the order in the
// output.
Json Phase6bModel::toJson() const {
    Json ids = Json::array();
    for (const BigInt& predictionId : predictionIds) ids.push_back(decimal(predictionId));
    return Json{
        {"id", decimal(id)},
        {"owner", owner},
        {"modelHash", modelHash},
        {"metadataReference", metadataReference},
        {"registeredAt", registeredAt},
        {"updatedAt", optional(updatedAt)},
        {"active", active},
        {"governanceStatus", governanceStatus},
        {"authorizedSubmitter", optional(authorizedSubmitter)},
        {"governanceUpdatedAt", governanceUpdatedAt},
        {"totalPredictions", decimal(totalPredictions)},
        {"activePredictions", activePredictions},
        {"predictionIds", std::move(ids)},
        {"provenance", provenanceName(provenance)},
    };
}

// The confidence is an 8-bit integer and is written as a number, not as a character.
Json Phase6bPrediction::toJson() const {
    return Json{
        {"id", decimal(id)},
        {"modelId", decimal(modelId)},
        {"submitter", submitter},
        {"domain", domain},
        {"categoryCode", categoryCode},
        {"predictionHash", predictionHash},
        {"metadataReference", metadataReference},
        {"confidence", confidence},
        {"createdAt", createdAt},
        {"expiresAt", expiresAt},
        {"status", status},
        {"outcome", optional(outcome)},
        {"validator", optional(validator)},
        {"validatedAt", optional(validatedAt)},
        {"tokenId", optionalDecimal(tokenId)},
        {"provenance", provenanceName(provenance)},
    };
}

// isSettled and totalStake are not written: a reader of the JSON derives them from
// settlementStatus and from yesTotal plus noTotal.
Json Phase6bMarket::toJson() const {
    return Json{
        {"tokenId", decimal(tokenId)},
        {"predictionId", decimal(predictionId)},
        {"owner", owner},
        {"metadataReference", metadataReference},
        {"createdAt", createdAt},
        {"transferable", transferable},
        {"frozen", frozen},
        {"burned", burned},
        {"locked", locked},
        {"yesTotal", decimal(yesTotal)},
        {"noTotal", decimal(noTotal)},
        {"settlementStatus", settlementStatus},
        {"proposedOutcome", optional(proposedOutcome)},
        {"finalOutcome", optional(finalOutcome)},
        {"disputeUntil", optional(disputeUntil)},
        {"totalStakeAtFinalization", decimal(totalStakeAtFinalization)},
        {"feesCollected", decimal(feesCollected)},
        {"remaindersCollected", decimal(remaindersCollected)},
        {"totalPaid", decimal(totalPaid)},
        {"totalRefunded", decimal(totalRefunded)},
        {"totalSlashed", decimal(totalSlashed)},
        {"provenance", provenanceName(provenance)},
    };
}

Json Phase6bPosition::toJson() const {
    return Json{
        {"tokenId", decimal(tokenId)},
        {"predictionId", decimal(predictionId)},
        {"account", account},
        {"side", side},
        {"amount", decimal(amount)},
        {"stakedAt", stakedAt},
        {"updatedAt", optional(updatedAt)},
        {"claimed", claimed},
        {"stakeReturned", decimal(stakeReturned)},
        {"rewardPaid", decimal(rewardPaid)},
        {"slashed", decimal(slashed)},
        {"provenance", provenanceName(provenance)},
    };
}

bool Phase6bChainConfiguration::isAuthorizedValidator(std::string_view signer) const {
    // Both are needed: a set flag without an account authorizes nobody, and an account without the
    // flag is just one that was looked up.
    if (!validatorAccountAuthorized || !validatorAccount) return false;
    // The comparison is exact and case-sensitive, as SS58 text requires: " 5abc " matches a stored
    // "5abc", "5ABC" does not.
    return *validatorAccount == wallet::trimWhitespace(signer);
}

}  // namespace nuv::predictions
