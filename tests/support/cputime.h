#pragma once

#include <QtGlobal>

#include <sys/resource.h>

namespace ZorbixTest {

// CPU time this process has used so far (all threads, user and system), in
// milliseconds. Compare two readings to see whether something spins; wall
// time says nothing on a loaded machine, CPU time does.
inline qint64 processCpuMs()
{
    rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace ZorbixTest
