/*
 * Expands the record definition for PredictionSideStake outside its header.
 */
#include "nuv/types/pallet_ai_predictions/prediction_side_stake.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::PredictionSideStake);
