#pragma once

#include "nuv/types/pallet_ai_predictions/prediction_outcome_side.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// One account's stake on one side of a token's outcome; amount in base units.
struct PredictionSideStake {
    PredictionOutcomeSide side;
    scale::BigInt amount;
    std::uint32_t stakedAt;
    std::optional<std::uint32_t> updatedAt;
    NUV_RECORD(PredictionSideStake,
               NUV_FIELD(side, PredictionOutcomeSideCodec),
               NUV_FIELD(amount, scale::U128Codec),
               NUV_FIELD(stakedAt, scale::U32Codec),
               NUV_FIELD(updatedAt, scale::OptionCodec<scale::U32Codec>));
};
using PredictionSideStakeCodec = support::RecordCodec<PredictionSideStake>;

}  // namespace nuv::types::pallet_ai_predictions
