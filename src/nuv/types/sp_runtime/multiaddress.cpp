/*
 * Holds the single instantiation of MultiAddress's codec and members.
 */
#include "nuv/types/sp_runtime/multiaddress.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_DATA_ENUM(nuv::types::sp_runtime, MultiAddress);
