/*
 * Emits the out-of-line definitions for RuntimeEvent, declared in the header.
 */
#include "nuv/types/nuv_runtime/runtime_event.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::nuv_runtime, RuntimeEvent);
