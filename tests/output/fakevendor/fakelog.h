#pragma once

// Shared by the fake vendor libraries: one line per event appended to the file
// named by FAKE_VENDOR_LOG, so that a test sees calls across loads.
#include <cstdio>
#include <cstdlib>
#include <string>

inline void fakeLog(const std::string &line)
{
    const char *path = std::getenv("FAKE_VENDOR_LOG");
    if (!path)
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

inline int fakeEnvInt(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

__attribute__((constructor)) static void fakeLoaded()
{
    fakeLog("load");
}
