/*
 * Expands the record-defining macro for EventRecord in one source file.
 */
#include "nuv/types/frame_system/event_record.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::frame_system::EventRecord);
