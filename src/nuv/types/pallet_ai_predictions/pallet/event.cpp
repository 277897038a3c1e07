/*
 * Emits the out-of-line definitions for the pallet's Event enum.
 */
#include "nuv/types/pallet_ai_predictions/pallet/event.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::pallet_ai_predictions::pallet, Event);
