/*
 * Expands the record definition for Prediction outside its header.
 */
#include "nuv/types/pallet_ai_predictions/prediction.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::Prediction);
