// Stands in for the Gunner cutter library: the "USB handle" is the file named
// by FAKE_GUNNER_OUT, the machine status comes from FAKE_GUNNER_STATUS.
#include "fakelog.h"
#include "platform/cuttervendorabi.h"

#include <fcntl.h>
#include <unistd.h>

extern "C" {

intptr_t Gunner_OpenUsb(int a, int b)
{
    fakeLog("Gunner_OpenUsb " + std::to_string(a) + " " + std::to_string(b));
    const char *out = std::getenv("FAKE_GUNNER_OUT");
    if (!out)
        return -1;
    return ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

#ifndef FAKE_WITHOUT_STATUS
int GetMachineStatus(intptr_t)
{
    return fakeEnvInt("FAKE_GUNNER_STATUS", 1);
}
#endif
}
