/*
 * Holds the single instantiations of ModuleError's record codec and DispatchError's members.
 */
#include "nuv/types/sp_runtime/dispatch_error.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::sp_runtime::ModuleError);
NUV_DEFINE_DATA_ENUM(nuv::types::sp_runtime, DispatchError);
