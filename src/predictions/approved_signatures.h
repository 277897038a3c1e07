#pragma once
// The wallet's compatibility contract with the AI-predictions pallet: the exact
// call and storage surface reviewed for spec version 9, down to the portable
// type ids of the pinned metadata. The gate compares all of it, type ids
// included, at spec 9, and only the market subsets, without type ids, at the
// legacy spec 8 (PinnedRuntimeIdentity::phase6aParticipantCalls/Storage).
//
// Call arguments carry the type name the metadata declares and the resolver's
// default text ("token_id: PredictionTokenId => u64 (type 12)"); storage types
// carry no type name and write pallet types qualified
// ("pallet_ai_predictions::AiModel (type 213)").

#include "predictions/signatures.h"

#include <string_view>
#include <vector>

namespace nuv::predictions {

// 40 calls in call-index order 0 to 39, built once.
const std::vector<RuntimeCallSignature>& approvedCalls();
// 32 storage entries in the pallet's declaration order, built once.
const std::vector<RuntimeStorageSignature>& approvedStorage();

// The call indices and storage names of the market subsets.
inline constexpr int kPhase6aParticipantCallIndices[] = {31, 32, 33};
inline constexpr std::string_view kPhase6aParticipantStorageNames[] = {
    "PredictionTokens",
    "PredictionTokenByPrediction",
    "PredictionTokenSettlements",
    "PredictionMarketEconomicsConfig",
    "PredictionTokenSideStakes",
    "PredictionTokenSideTotals",
    "PredictionTokenSidePayoutClaims",
    "PredictionTokenMarketLocked",
    "PredictionTokenMarketAccounting",
};

}  // namespace nuv::predictions
