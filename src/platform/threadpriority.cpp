#include "platform/threadpriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void lowerCurrentThreadPriority()
{
    // On Linux the nice value belongs to the thread named by its id. The
    // lowest priority still runs whenever the processor is free, and never
    // starves the way an idle scheduling class can on a busy machine.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 19);
}
