#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// What one account's claim on a settled market paid, in base units.
struct PredictionSidePayoutClaim {
    std::uint32_t claimedAt;
    scale::BigInt stakeReturned;
    scale::BigInt rewardPaid;
    scale::BigInt slashed;
    NUV_RECORD(PredictionSidePayoutClaim,
               NUV_FIELD(claimedAt, scale::U32Codec),
               NUV_FIELD(stakeReturned, scale::U128Codec),
               NUV_FIELD(rewardPaid, scale::U128Codec),
               NUV_FIELD(slashed, scale::U128Codec));
};
using PredictionSidePayoutClaimCodec = support::RecordCodec<PredictionSidePayoutClaim>;

}  // namespace nuv::types::pallet_ai_predictions
