#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A model's governance state.
NUV_PLAIN_ENUM(ModelStatus,
               (pending, 0, "Pending"),
               (approved, 1, "Approved"),
               (suspended, 2, "Suspended"),
               (rejected, 3, "Rejected"));
using ModelStatusCodec = support::PlainEnumCodec<ModelStatus>;

}  // namespace nuv::types::pallet_ai_predictions
