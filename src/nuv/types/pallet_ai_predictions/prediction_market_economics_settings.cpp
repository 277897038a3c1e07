/*
 * Expands the record definition for PredictionMarketEconomicsSettings and builds its default
 * value.
 */
#include "nuv/types/pallet_ai_predictions/prediction_market_economics_settings.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::PredictionMarketEconomicsSettings);

namespace nuv::types::pallet_ai_predictions {

PredictionMarketEconomicsSettings PredictionMarketEconomicsSettings::defaultValue() {
    // Two flags are true, so a zero-filled value is no substitute: this encodes as 00 01 00 00 00
    // 01.
    return PredictionMarketEconomicsSettings{
        .marketEnabled = false,
        .allowUnstakeBeforeSettlement = true,
        .feesEnabled = false,
        .feeBps = 0,
        .treasuryEnabled = true
    };
}

}  // namespace nuv::types::pallet_ai_predictions
