#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// Outcome-side market switches; feeBps is a fee in basis points.
struct PredictionMarketEconomicsSettings {
    bool marketEnabled;
    bool allowUnstakeBeforeSettlement;
    bool feesEnabled;
    std::uint16_t feeBps;
    bool treasuryEnabled;
    NUV_RECORD(PredictionMarketEconomicsSettings,
               NUV_FIELD(marketEnabled, scale::BoolCodec),
               NUV_FIELD(allowUnstakeBeforeSettlement, scale::BoolCodec),
               NUV_FIELD(feesEnabled, scale::BoolCodec),
               NUV_FIELD(feeBps, scale::U16Codec),
               NUV_FIELD(treasuryEnabled, scale::BoolCodec));

    // Never written: market and fees off, unstaking before settlement allowed, fee 0,
    // treasury on.
    static PredictionMarketEconomicsSettings defaultValue();
};
using PredictionMarketEconomicsSettingsCodec = support::RecordCodec<PredictionMarketEconomicsSettings>;

}  // namespace nuv::types::pallet_ai_predictions
