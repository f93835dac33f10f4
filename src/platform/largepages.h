#pragma once

#include <cstddef>

// Asks for a block that is about to be written from start to end, megabytes
// of it, to be taken in pages of 2 MiB where the system has them: its memory
// then comes with a few hundredths of the page faults (each a trip through
// the kernel, far dearer under a hypervisor). Only the whole large pages
// inside the block are asked for; blocks under 16 MiB are left as they are.
void adviseLargePages(void *data, std::size_t bytes);
