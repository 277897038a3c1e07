/*
 * Expands the record definition for PredictionMarketAccounting and builds its default value.
 */
#include "nuv/types/pallet_ai_predictions/prediction_market_accounting.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::PredictionMarketAccounting);

namespace nuv::types::pallet_ai_predictions {

PredictionMarketAccounting PredictionMarketAccounting::defaultValue() {
    // Designated initializers must keep the header's member order, so reordering the struct means
    // reordering this list too.
    return PredictionMarketAccounting{
        .feesCollected = 0,
        .remaindersCollected = 0,
        .totalPaid = 0,
        .totalRefunded = 0,
        .totalSlashed = 0
    };
}

}  // namespace nuv::types::pallet_ai_predictions
