#pragma once

#include <cstddef>

// Asking the processor for memory before it is read. A walk over an array of
// pointers to pieces leaves the hardware nothing to guess the next piece's
// address from, so each piece's cache misses wait in turn; asking for the
// lines of the piece a few places ahead while working on this one lets
// those misses overlap. A hint only: it changes no result, and asking for
// an address that is never read costs a little bandwidth and nothing else
// (the address need not even be valid).
namespace Prefetch {

// The line holding the address, for reading.
inline void read(const void *address) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, 0, 3);
#else
    (void)address;
#endif
}

// The line holding the address, for writing.
inline void write(const void *address) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, 1, 3);
#else
    (void)address;
#endif
}

// Runs visit(i) for i from 0 to count - 1 in order, each after ask(i +
// distance) for the item that many places ahead: ask(i) runs once for each
// index, always before visit(i). ask prefetches what the visit of i will
// read (its element, or what the element already in cache points to).
template<class Ask, class Visit>
void walk(std::size_t count, std::size_t distance, Ask &&ask, Visit &&visit)
{
    const std::size_t head = distance < count ? distance : count;
    for (std::size_t i = 0; i < head; ++i)
        ask(i);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + distance < count)
            ask(i + distance);
        visit(i);
    }
}

} // namespace Prefetch
