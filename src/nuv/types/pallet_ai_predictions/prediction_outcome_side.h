#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// The side of a token's outcome on which one stakes; a call argument and a storage key.
NUV_PLAIN_ENUM(PredictionOutcomeSide,
               (yes, 0, "Yes"),
               (no, 1, "No"));
using PredictionOutcomeSideCodec = support::PlainEnumCodec<PredictionOutcomeSide>;

}  // namespace nuv::types::pallet_ai_predictions
