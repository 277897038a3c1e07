#pragma once

namespace nuv::platform {

// Keeps the process from leaving a core dump (which would hold recovery
// phrases and the PIN) and from being read by a debugger of the same user:
// the core size limit goes to zero, soft and hard, and on Linux the process
// is marked not dumpable. Called first thing in main. False when the system
// refused; nothing to do on systems without core dumps.
bool disableCoreDumps();

}  // namespace nuv::platform
