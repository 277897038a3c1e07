/*
 * Emits the out-of-line definitions for RuntimeCall, an encode-only enum.
 */
#include "nuv/types/nuv_runtime/runtime_call.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::nuv_runtime, RuntimeCall);
