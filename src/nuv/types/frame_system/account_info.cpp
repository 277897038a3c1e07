/*
 * Expands the record-defining macro for AccountInfo in one source file.
 */
#include "nuv/types/frame_system/account_info.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::frame_system::AccountInfo);
