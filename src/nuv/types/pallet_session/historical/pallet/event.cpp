/*
 * Holds the single instantiation of the historical session Event's codec and members.
 */
#include "nuv/types/pallet_session/historical/pallet/event.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::pallet_session::historical::pallet, Event);
