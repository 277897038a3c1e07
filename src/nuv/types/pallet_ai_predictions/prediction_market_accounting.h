#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A market's running totals, in base units.
struct PredictionMarketAccounting {
    scale::BigInt feesCollected;
    scale::BigInt remaindersCollected;
    scale::BigInt totalPaid;
    scale::BigInt totalRefunded;
    scale::BigInt totalSlashed;
    NUV_RECORD(PredictionMarketAccounting,
               NUV_FIELD(feesCollected, scale::U128Codec),
               NUV_FIELD(remaindersCollected, scale::U128Codec),
               NUV_FIELD(totalPaid, scale::U128Codec),
               NUV_FIELD(totalRefunded, scale::U128Codec),
               NUV_FIELD(totalSlashed, scale::U128Codec));

    // A market the pallet has no accounting for yet: all five totals 0.
    static PredictionMarketAccounting defaultValue();
};
using PredictionMarketAccountingCodec = support::RecordCodec<PredictionMarketAccounting>;

}  // namespace nuv::types::pallet_ai_predictions
