/*
 * Emits the out-of-line definitions for Phase, whose variants the header lists.
 */
#include "nuv/types/frame_system/phase.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::frame_system, Phase);
