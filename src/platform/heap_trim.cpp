/*
 * Trims glibc's heap with no spare padding; elsewhere does nothing.
 */
#include "platform/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nuv::platform {

void releaseFreeHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace nuv::platform
