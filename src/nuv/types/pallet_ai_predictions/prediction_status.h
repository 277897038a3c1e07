#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A prediction's life stage.
NUV_PLAIN_ENUM(PredictionStatus,
               (open, 0, "Open"),
               (validated, 1, "Validated"),
               (closed, 2, "Closed"),
               (expired, 3, "Expired"));
using PredictionStatusCodec = support::PlainEnumCodec<PredictionStatus>;

}  // namespace nuv::types::pallet_ai_predictions
