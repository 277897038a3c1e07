/*
 * Expands the data enum definition for Call outside its header.
 */
#include "nuv/types/pallet_balances/pallet/call.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::pallet_balances::pallet, Call);
