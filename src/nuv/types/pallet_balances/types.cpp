/*
 * Holds the single instantiation of AccountData's record codec, kept out of the header.
 */
#include "nuv/types/pallet_balances/types.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_balances::types::AccountData);
