#pragma once

namespace nuv::platform {

// Hands the heap's free pages back to the system. Start-up leaves megabytes
// of freed parse and load buffers behind that the allocator would otherwise
// keep for the life of the process; called once the first frame is shown.
// Nothing to do where the allocator has no such call.
void releaseFreeHeap();

}  // namespace nuv::platform
