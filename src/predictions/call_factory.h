#pragma once
// A user's prediction-market action as a call intent: the AiPredictions
// runtime call built through the chain bindings, with everything the review
// and the guarded path show and check before anything is signed.
//
//   Phase6bCallFactory factory(api);
//   Phase6bCallIntent intent = factory.stake(7, PredictionOutcomeSide::yes, amount);
//   intent.callPath();            // "AiPredictions.stake_on_prediction_outcome_side"
//   intent.encodedCall();         // 12, 31, token id, side, amount
//   intent.publicArguments();     // {"token_id": "7", "side": "Yes", "amount": "..."}
//
// An intent checks its encoding when it is made: a call that does not encode
// to pallet 12 and the intent's call index never exists as an intent.

#include "nuv/nuv.h"
#include "predictions/pallet.h"
#include "predictions/views.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::predictions {

enum class Phase6bActionAudience { participant, testingOperator, governance };

// "participant", "testingOperator", "governance".
std::string_view audienceName(Phase6bActionAudience audience);
// "Phase6bActionAudience." and the name.
std::string audienceText(Phase6bActionAudience audience);

class Phase6bCallIntent {
public:
    using RuntimeCall = types::nuv_runtime::RuntimeCall;

    // Stores the values and runs validateEncoding(); a mismatch throws.
    // `publicArguments` must be a JSON object (its members in display order).
    Phase6bCallIntent(std::string callName, std::uint8_t callIndex, RuntimeCall call, Json publicArguments,
                      Phase6bActionAudience audience, std::string expectedAuthorization,
                      std::optional<std::string> confirmation);

    const std::string& callName() const { return callName_; }
    std::uint8_t callIndex() const { return callIndex_; }
    const RuntimeCall& call() const { return call_; }
    // The call's arguments in display form (texts), keys in the call's order.
    const Json& publicArguments() const { return publicArguments_; }
    Phase6bActionAudience audience() const { return audience_; }
    const std::string& expectedAuthorization() const { return expectedAuthorization_; }
    // The sentence to type before signing; none when a check box suffices.
    const std::optional<std::string>& confirmation() const { return confirmation_; }

    // "AiPredictions." and the call name.
    std::string callPath() const;
    // The SCALE bytes of the runtime call, computed afresh.
    Bytes encodedCall() const;
    // StateError "Generated binding mismatch for <path>: expected pallet/call
    // [12, <index>]." unless the bytes begin with 12 and the call index.
    void validateEncoding() const;

private:
    std::string callName_;
    std::uint8_t callIndex_;
    RuntimeCall call_;
    Json publicArguments_;
    Phase6bActionAudience audience_;
    std::string expectedAuthorization_;
    std::optional<std::string> confirmation_;
};

class Phase6bCallFactory {
public:
    using Side = types::pallet_ai_predictions::PredictionOutcomeSide;
    using Outcome = types::pallet_ai_predictions::SettlementOutcome;

    explicit Phase6bCallFactory(const Nuv& api) : txs_(api.extrinsics.aiPredictions) {}

    // Token ids must lie within 0 to 2^64 - 1 and amounts within 0 to
    // 2^128 - 1 (RangeError otherwise, before anything is encoded); whether
    // an amount is sensible is the caller's input check and the preflight's.
    Phase6bCallIntent stake(const BigInt& tokenId, Side side, const BigInt& amount) const;
    Phase6bCallIntent unstake(const BigInt& tokenId, Side side, const BigInt& amount) const;
    Phase6bCallIntent claim(const BigInt& tokenId) const;
    // The evidence is checked as public on-chain input first
    // (Phase6bPublicInputSafety::validateEvidenceReference).
    Phase6bCallIntent proposeOutcome(const BigInt& tokenId, Outcome outcome, const Bytes& evidenceUri) const;
    Phase6bCallIntent adminFinalizeOutcome(const BigInt& tokenId, Outcome outcome, const Bytes& evidenceUri) const;

private:
    pallets::ai_predictions::Txs txs_;
};

namespace detail {

// Printable ASCII (32 to 126) as text, anything else as 0x hex; "" for no bytes.
std::string textOrHex(ByteView bytes);

}  // namespace detail

}  // namespace nuv::predictions
