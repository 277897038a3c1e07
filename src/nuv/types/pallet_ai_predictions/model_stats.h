/*
 * Maps five consecutive 64-bit counters to SCALE, 40 bytes in total. They share one codec, so
 * swapping two entries in the record list would still decode but would put the counts under the
 * wrong names.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A model's prediction counters.
struct ModelStats {
    // Carried as its own counter; nothing here derives it from the others or checks that they add
    // up.
    scale::BigInt totalPredictions;
    scale::BigInt validatedPredictions;
    scale::BigInt successfulPredictions;
    scale::BigInt failedPredictions;
    scale::BigInt inconclusivePredictions;
    NUV_RECORD(ModelStats,
               NUV_FIELD(totalPredictions, scale::U64Codec),
               NUV_FIELD(validatedPredictions, scale::U64Codec),
               NUV_FIELD(successfulPredictions, scale::U64Codec),
               NUV_FIELD(failedPredictions, scale::U64Codec),
               NUV_FIELD(inconclusivePredictions, scale::U64Codec));
};
using ModelStatsCodec = support::RecordCodec<ModelStats>;

}  // namespace nuv::types::pallet_ai_predictions
