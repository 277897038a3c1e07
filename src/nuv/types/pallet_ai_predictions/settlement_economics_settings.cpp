/*
 * Expands the record definition for SettlementEconomicsSettings and builds its default value.
 */
#include "nuv/types/pallet_ai_predictions/settlement_economics_settings.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::SettlementEconomicsSettings);

namespace nuv::types::pallet_ai_predictions {

SettlementEconomicsSettings SettlementEconomicsSettings::defaultValue() {
    // Each member is named, so a flag added to the struct should get its explicit default here.
    return SettlementEconomicsSettings{
        .economicsEnabled = false,
        .slashIncorrect = false,
        .slashFraudulent = false
    };
}

}  // namespace nuv::types::pallet_ai_predictions
