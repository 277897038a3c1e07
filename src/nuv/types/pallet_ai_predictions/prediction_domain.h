#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// The subject area of a prediction.
NUV_PLAIN_ENUM(PredictionDomain,
               (enterprise, 0, "Enterprise"),
               (finance, 1, "Finance"),
               (risk, 2, "Risk"),
               (market, 3, "Market"),
               (supplyChain, 4, "SupplyChain"),
               (mediaEntertainment, 5, "MediaEntertainment"),
               (gamingVirtualEconomy, 6, "GamingVirtualEconomy"),
               (aiBenchmark, 7, "AiBenchmark"),
               (weatherClimate, 8, "WeatherClimate"),
               (communitySocial, 9, "CommunitySocial"),
               (sportsEventsPermitted, 10, "SportsEventsPermitted"),
               (nuvEcosystem, 11, "NuvEcosystem"),
               (other, 12, "Other"));
using PredictionDomainCodec = support::PlainEnumCodec<PredictionDomain>;

}  // namespace nuv::types::pallet_ai_predictions
