/*
 * Expands the record definition for SettlementSettings and builds its default value.
 */
#include "nuv/types/pallet_ai_predictions/settlement_settings.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::SettlementSettings);

namespace nuv::types::pallet_ai_predictions {

SettlementSettings SettlementSettings::defaultValue() {
    // Encodes as 1 + 4 + 16 = 21 bytes, all of them 0.
    return SettlementSettings{
        .settlementEnabled = false,
        .disputeWindowBlocks = 0,
        .minDisputeBond = 0
    };
}

}  // namespace nuv::types::pallet_ai_predictions
