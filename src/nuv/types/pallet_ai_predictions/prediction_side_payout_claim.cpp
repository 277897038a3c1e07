/*
 * Expands the record definition for PredictionSidePayoutClaim outside its header.
 */
#include "nuv/types/pallet_ai_predictions/prediction_side_payout_claim.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::PredictionSidePayoutClaim);
