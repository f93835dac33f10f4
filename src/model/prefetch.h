#pragma once

#include <cstddef>
#include <cstdint>

// Asking for memory before it is read. A loop over a list of element pointers
// waits for each element's cache lines in turn: the processor cannot guess
// where the next element lies. Asking for the lines of the element a few
// places ahead while working on this one lets those waits overlap.
//
// Only a hint: it never faults, and a wrong or stale address costs nothing but
// the fetch. Worth it only in walks over thousands of pieces whose data is out
// of the cache; measure before keeping it.
//
// Every function here is inlined by force, and so must be any wrapper around
// them: the compiler counts a prefetch as no effect, so a call to a function
// that only prefetches is a call it may drop.
#define ZORBIX_PREFETCH_INLINE inline __attribute__((always_inline))

namespace Prefetch {

constexpr std::size_t LineBytes = 64;

// How many places ahead a walk over pieces asks: far enough for a line from
// memory to arrive while the pieces between are worked on, near enough that
// it is still in the cache when its turn comes.
constexpr int Distance = 8;

// Asks for the lines holding the `bytes` bytes from `address` on, to be read
// (or, with forWriting, written). Nothing for a null address.
ZORBIX_PREFETCH_INLINE void lines(const void *address, std::size_t bytes = LineBytes, bool forWriting = false)
{
    if (!address)
        return;
    // Every line the range touches, the partial first and last included.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address) & ~(LineBytes - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(address) + (bytes ? bytes : 1);
    for (std::uintptr_t line = start; line < end; line += LineBytes) {
        const void *const at = reinterpret_cast<const void *>(line);
        if (forWriting)
            __builtin_prefetch(at, 1, 3);
        else
            __builtin_prefetch(at, 0, 3);
    }
}

// Every line of *object.
template<class T> ZORBIX_PREFETCH_INLINE void object(const T *object, bool forWriting = false)
{
    lines(object, sizeof(T), forWriting);
}

// ask(list.at(index)) when index lies in the list, nothing otherwise: for
// the item a walk reaches `Distance` steps later, whichever way it goes.
template<class List, class Ask> ZORBIX_PREFETCH_INLINE void item(const List &list, int index, Ask ask)
{
    using Size = typename List::size_type;
    if (index >= 0 && Size(index) < list.size())
        ask(list[Size(index)]);
}

} // namespace Prefetch
