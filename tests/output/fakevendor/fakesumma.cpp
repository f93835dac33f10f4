// Stands in for the Summa cutter library: "PIPE01" and "PIPE02" are copies of
// the descriptors a test passes in FAKE_SUMMA_DATA_FD and FAKE_SUMMA_STATUS_FD.
#include "fakelog.h"
#include "platform/cuttervendorabi.h"

#include <cstring>
#include <unistd.h>

extern "C" intptr_t open_file(const char name[32], int flags)
{
    // The name must arrive as a 32-byte zero-padded text.
    const size_t length = ::strnlen(name, 32);
    for (size_t i = length; i < 32; ++i) {
        if (name[i] != 0)
            return -1;
    }
    const std::string pipe(name, length);
    fakeLog("open_file " + pipe + " " + std::to_string(flags));
    const char *variable = pipe == "PIPE01" ? "FAKE_SUMMA_DATA_FD"
        : pipe == "PIPE02"                  ? "FAKE_SUMMA_STATUS_FD"
                                            : nullptr;
    const int fd = variable ? fakeEnvInt(variable, -1) : -1;
    return fd < 0 ? -1 : ::dup(fd);
}
