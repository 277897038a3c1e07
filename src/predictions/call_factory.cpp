/*
 * Turns a market action into a call intent that pairs the encoded runtime call with its display
 * arguments, audience and confirmation text. Each factory method checks its inputs first, then has
 * the bindings build the call and passes it with a fixed call name and index to the intent's
 * constructor. The constructor encodes the call and compares the first two bytes with the expected
 * pallet and call index, so a binding that disagrees with those numbers ends in an exception. The
 * name and index written here must also agree with the approved call table.
 */
#include "predictions/call_factory.h"

#include "base/errors.h"
#include "predictions/input_validation.h"
#include "scale/bigint.h"

#include <utility>

namespace nuv::predictions {

namespace {

using types::jsonName;

void checkTokenId(const BigInt& tokenId) {
    // BigInt is signed, so the sign is tested as well as the width. 18446744073709551615 passes,
    // one more throws.
    if (tokenId < 0 || !scale::fitsUnsigned(tokenId, 64)) {
        throw RangeError("tokenId", "Must be within 0 and 18446744073709551615.", tokenId.str());
    }
}

void checkAmount(const BigInt& amount) {
    // Zero passes; this checks only that the value can be encoded as a u128.
    if (amount < 0 || !scale::fitsUnsigned(amount, 128)) {
        throw RangeError("amount", "Must be within 0 and 340282366920938463463374607431768211455.", amount.str());
    }
}

std::string sideName(Phase6bCallFactory::Side side) {
    return std::string(jsonName(side));
}

}  // namespace

std::string_view audienceName(Phase6bActionAudience audience) {
    switch (audience) {
    case Phase6bActionAudience::participant: return "participant";
    case Phase6bActionAudience::testingOperator: return "testingOperator";
    case Phase6bActionAudience::governance: return "governance";
    }
    // Reached only by a value outside the enumerators, for instance one made by a cast.
    return "participant";
}

std::string audienceText(Phase6bActionAudience audience) {
    return "Phase6bActionAudience." + std::string(audienceName(audience));
}

Phase6bCallIntent::Phase6bCallIntent(std::string callName, std::uint8_t callIndex, RuntimeCall call,
                                     Json publicArguments, Phase6bActionAudience audience,
                                     std::string expectedAuthorization, std::optional<std::string> confirmation)
    : callName_(std::move(callName)),
      callIndex_(callIndex),
      call_(std::move(call)),
      publicArguments_(std::move(publicArguments)),
      audience_(audience),
      expectedAuthorization_(std::move(expectedAuthorization)),
      confirmation_(std::move(confirmation)) {
    // The checks read the members, because the parameters have been moved from by now.
    if (!publicArguments_.is_object()) throw ArgumentError("publicArguments", "Must be a map.");
    validateEncoding();
}

std::string Phase6bCallIntent::callPath() const {
    return "AiPredictions." + callName_;
}

Bytes Phase6bCallIntent::encodedCall() const {
    return call_.encode();
}

void Phase6bCallIntent::validateEncoding() const {
    const Bytes bytes = encodedCall();
    // The size test comes first so that the two index reads stay inside the buffer. The message
    // below spells the pallet index as 12, so it has to change together with the constant.
    if (bytes.size() < 2 || bytes[0] != kAiPredictionsPalletIndex || bytes[1] != callIndex_) {
        throw StateError("Generated binding mismatch for " + callPath() + ": expected pallet/call [12, " +
                         std::to_string(callIndex_) + "].");
    }
}

Phase6bCallIntent Phase6bCallFactory::stake(const BigInt& tokenId, Side side, const BigInt& amount) const {
    checkTokenId(tokenId);
    checkAmount(amount);
    // Numbers are stored as decimal text because an amount of up to 128 bits does not fit a native
    // JSON integer. The keys match the argument names in the approved call table.
    Json arguments{{"token_id", tokenId.str()}, {"side", sideName(side)}, {"amount", amount.str()}};
    return Phase6bCallIntent("stake_on_prediction_outcome_side", 31,
                             txs_.stakeOnPredictionOutcomeSide(tokenId, side, amount), std::move(arguments),
                             Phase6bActionAudience::participant,
                             "Any funded signed account while the market is open.", std::nullopt);
}

// Differs from stake() in the binding used, the name and index 32. Had 31 been left here, the
// constructor would throw on the second byte.
Phase6bCallIntent Phase6bCallFactory::unstake(const BigInt& tokenId, Side side, const BigInt& amount) const {
    checkTokenId(tokenId);
    checkAmount(amount);
    Json arguments{{"token_id", tokenId.str()}, {"side", sideName(side)}, {"amount", amount.str()}};
    return Phase6bCallIntent("unstake_from_prediction_outcome_side", 32,
                             txs_.unstakeFromPredictionOutcomeSide(tokenId, side, amount), std::move(arguments),
                             Phase6bActionAudience::participant,
                             "Position owner while chain market config permits unstaking.", std::nullopt);
}

// Takes no side or amount: the token id is the only argument of the call.
Phase6bCallIntent Phase6bCallFactory::claim(const BigInt& tokenId) const {
    checkTokenId(tokenId);
    Json arguments{{"token_id", tokenId.str()}};
    return Phase6bCallIntent("claim_prediction_market_payout", 33, txs_.claimPredictionMarketPayout(tokenId),
                             std::move(arguments), Phase6bActionAudience::participant,
                             "Winning position owner with an unclaimed payout.", std::nullopt);
}

Phase6bCallIntent Phase6bCallFactory::proposeOutcome(const BigInt& tokenId, Outcome outcome,
                                                     const Bytes& evidenceUri) const {
    // Runs before the token id check, so when both inputs are bad the evidence error is the one
    // reported.
    Phase6bPublicInputSafety::validateEvidenceReference(evidenceUri);
    checkTokenId(tokenId);
    // The evidence is shown as text or hex, while the call itself gets the original bytes.
    Json arguments{{"token_id", tokenId.str()},
                   {"proposed_outcome", std::string(jsonName(outcome))},
                   {"evidence_uri", detail::textOrHex(evidenceUri)}};
    return Phase6bCallIntent("propose_prediction_outcome", 22,
                             txs_.proposePredictionOutcome(tokenId, outcome, evidenceUri), std::move(arguments),
                             Phase6bActionAudience::testingOperator, "Authorized settlement proposer.",
                             "I understand this proposes a live market settlement outcome.");
}

// Same flow as proposeOutcome(), but the outcome is keyed final_outcome and the intent has the
// governance audience and its own confirmation sentence.
Phase6bCallIntent Phase6bCallFactory::adminFinalizeOutcome(const BigInt& tokenId, Outcome outcome,
                                                           const Bytes& evidenceUri) const {
    Phase6bPublicInputSafety::validateEvidenceReference(evidenceUri);
    checkTokenId(tokenId);
    Json arguments{{"token_id", tokenId.str()},
                   {"final_outcome", std::string(jsonName(outcome))},
                   {"evidence_uri", detail::textOrHex(evidenceUri)}};
    return Phase6bCallIntent("admin_finalize_prediction_outcome", 24,
                             txs_.adminFinalizePredictionOutcome(tokenId, outcome, evidenceUri),
                             std::move(arguments), Phase6bActionAudience::governance,
                             "Privileged settlement administration origin; the chain is authoritative.",
                             "I understand this finalizes live settlement governance state.");
}

namespace detail {

std::string textOrHex(ByteView bytes) {
    for (const std::uint8_t byte : bytes) {
        // A single byte outside the range turns the whole value into hex, so text and hex are
        // never mixed. The bytes 61 0a, an "a" and a line feed, come out as 0x610a.
        if (byte < 32 || byte > 126) return hexBytes(bytes);
    }
    return toString(bytes);
}

}  // namespace detail

}  // namespace nuv::predictions
