#include "platform/freedmemory.h"

// Any C library header names the library (__GLIBC__).
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnFreedMemory()
{
    // Under AddressSanitizer the sanitizer's allocator holds the memory, not the C library's
    // heap; trimming that unused heap from a pool thread crashed now and then at startup of the
    // heap (one run in eight of the cut dialog's tests).
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}
