#pragma once

#include "model/svgelement.h"
#include "platform/prefetch.h"

#include <cstddef>

// What walks over thousands of pieces ask for ahead of the piece they work
// on (see Prefetch): each piece's lines come a few pieces before they are
// read, so that their misses overlap instead of waiting in turn.
namespace PiecePrefetch {

// How far ahead: an element's own lines Far pieces ahead, what is found
// through them (its id text, its slots in the document's tables) Near pieces
// ahead, once they have come.
constexpr std::size_t Near = 8;
constexpr std::size_t Far = 2 * Near;

// The lines of the element that putting it into its parent or taking it out
// reads: its first two (the flags, the places in its parent and the
// selection, its parent and document: the element keeps the fields such a
// step reads at its start) and the one holding its id.
inline void element(const CSVGElement *element)
{
    const char *const start = reinterpret_cast<const char *>(element);
    Prefetch::write(start);
    Prefetch::write(start + 64);
    Prefetch::read(&element->id());
}

// The header of the element's id text, whose references registering or
// erasing the id counts. The element's own lines must have come.
inline void idText(const CSVGElement *element)
{
    Prefetch::write(const_cast<QString &>(element->id()).data_ptr());
}

// Every line of the element's own fields (those of CSVGElement), for reading:
// what a walk reads of each piece before it follows any of its pointers.
inline void fields(const CSVGElement *element)
{
    const char *const start = reinterpret_cast<const char *>(element);
    for (std::size_t at = 0; at < sizeof(CSVGElement); at += 64)
        Prefetch::read(start + at);
    Prefetch::read(start + sizeof(CSVGElement) - 1);
}

} // namespace PiecePrefetch
