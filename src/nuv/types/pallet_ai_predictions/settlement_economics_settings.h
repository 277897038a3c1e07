/*
 * Groups three booleans that SCALE encodes as one byte each, in NUV_RECORD order. The default
 * value is therefore three 0 bytes, and turning on slashIncorrect alone gives 00 01 00.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// Settlement economics and slashing switches.
struct SettlementEconomicsSettings {
    bool economicsEnabled;
    bool slashIncorrect;
    bool slashFraudulent;
    NUV_RECORD(SettlementEconomicsSettings,
               NUV_FIELD(economicsEnabled, scale::BoolCodec),
               NUV_FIELD(slashIncorrect, scale::BoolCodec),
               NUV_FIELD(slashFraudulent, scale::BoolCodec));

    // Never written: all three off.
    static SettlementEconomicsSettings defaultValue();
};
using SettlementEconomicsSettingsCodec = support::RecordCodec<SettlementEconomicsSettings>;

}  // namespace nuv::types::pallet_ai_predictions
