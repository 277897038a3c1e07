#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// Settlement switch, dispute window in blocks and minimum dispute bond in base units.
struct SettlementSettings {
    bool settlementEnabled;
    std::uint32_t disputeWindowBlocks;
    scale::BigInt minDisputeBond;
    NUV_RECORD(SettlementSettings,
               NUV_FIELD(settlementEnabled, scale::BoolCodec),
               NUV_FIELD(disputeWindowBlocks, scale::U32Codec),
               NUV_FIELD(minDisputeBond, scale::U128Codec));

    // Never written: settlement off, no dispute window, minimum bond 0.
    static SettlementSettings defaultValue();
};
using SettlementSettingsCodec = support::RecordCodec<SettlementSettings>;

}  // namespace nuv::types::pallet_ai_predictions
