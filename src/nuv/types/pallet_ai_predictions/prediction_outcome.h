#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A validated prediction's result.
NUV_PLAIN_ENUM(PredictionOutcome,
               (successful, 0, "Successful"),
               (failed, 1, "Failed"),
               (inconclusive, 2, "Inconclusive"));
using PredictionOutcomeCodec = support::PlainEnumCodec<PredictionOutcome>;

}  // namespace nuv::types::pallet_ai_predictions
