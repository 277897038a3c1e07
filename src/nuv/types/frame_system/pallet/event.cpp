/*
 * Expands the enum-defining macro for the nested Event in one source file.
 */
#include "nuv/types/frame_system/pallet/event.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::frame_system::pallet, Event);
