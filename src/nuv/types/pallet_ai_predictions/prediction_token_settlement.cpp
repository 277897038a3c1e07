/*
 * Expands the record definition for PredictionTokenSettlement outside its header.
 */
#include "nuv/types/pallet_ai_predictions/prediction_token_settlement.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::PredictionTokenSettlement);
