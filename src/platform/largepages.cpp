#include "platform/largepages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseLargePages(void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LargePage = std::uintptr_t(1) << 21;
    constexpr std::size_t Smallest = std::size_t(1) << 24;
    if (!data || bytes < Smallest)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (start + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t to = (start + bytes) & ~(LargePage - 1);
    // Advice only: where it is refused the pages come as before.
    if (to > from)
        madvise(reinterpret_cast<void *>(from), std::size_t(to - from), MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
