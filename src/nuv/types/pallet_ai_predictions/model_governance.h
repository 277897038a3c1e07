#pragma once

#include "nuv/types/pallet_ai_predictions/model_status.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A model's approval state and the account allowed to submit predictions for it.
struct ModelGovernance {
    ModelStatus status;
    std::optional<sp_core::AccountId32> authorizedSubmitter;
    std::uint32_t updatedAt;
    NUV_RECORD(ModelGovernance,
               NUV_FIELD(status, ModelStatusCodec),
               NUV_FIELD(authorizedSubmitter, scale::OptionCodec<sp_core::AccountId32Codec>),
               NUV_FIELD(updatedAt, scale::U32Codec));
};
using ModelGovernanceCodec = support::RecordCodec<ModelGovernance>;

}  // namespace nuv::types::pallet_ai_predictions
