/*
 * Expands the record-defining macro for DispatchEventInfo in one source file.
 */
#include "nuv/types/frame_system/dispatch_event_info.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::frame_system::DispatchEventInfo);
