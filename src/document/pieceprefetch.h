#pragma once

#include "model/svgelement.h"
#include "model/svgelementprefetch.h"
#include "platform/prefetch.h"

#include <cstddef>

// What walks over thousands of pieces ask for ahead of the piece they work
// on (see Prefetch): each piece's lines come a few pieces before they are
// read, so that their misses overlap instead of waiting in turn.
namespace PiecePrefetch {

// How far ahead: an element's own lines Far pieces ahead, what is found
// through them (its id text, its slots in the document's tables) Near pieces
// ahead, once they have come: the distances of the walks over a group's
// members.
constexpr std::size_t Near = std::size_t(ElementPrefetch::Near);
constexpr std::size_t Far = std::size_t(ElementPrefetch::Far);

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

// Every line of the element's own fields: what a walk reads of each piece
// before it follows any of its pointers.
using ElementPrefetch::fields;

} // namespace PiecePrefetch
