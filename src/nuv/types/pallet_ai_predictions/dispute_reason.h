#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// Why a settlement is disputed.
NUV_PLAIN_ENUM(DisputeReason,
               (wrongOutcome, 0, "WrongOutcome"),
               (invalidSource, 1, "InvalidSource"),
               (sourceUnavailable, 2, "SourceUnavailable"),
               (ambiguousPrediction, 3, "AmbiguousPrediction"),
               (marketManipulation, 4, "MarketManipulation"),
               (duplicateOrFraudulentPrediction, 5, "DuplicateOrFraudulentPrediction"),
               (technicalError, 6, "TechnicalError"),
               (other, 7, "Other"));
using DisputeReasonCodec = support::PlainEnumCodec<DisputeReason>;

}  // namespace nuv::types::pallet_ai_predictions
