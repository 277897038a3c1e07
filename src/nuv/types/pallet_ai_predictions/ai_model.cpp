/*
 * Emits the out-of-line definitions for the AiModel record.
 */
#include "nuv/types/pallet_ai_predictions/ai_model.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::AiModel);
