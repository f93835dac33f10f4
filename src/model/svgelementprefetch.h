#pragma once

#include "model/svgattributevalues.h"
#include "model/svgelement.h"
#include "platform/prefetch.h"

#include <QString>

#include <cstddef>
#include <cstring>

// What walks over the members of a large group ask for ahead of the member
// they work on (see Prefetch): the member's own fields Far places ahead, what
// is found through them (its attribute array, a text) Near places ahead, once
// the fields have come.
namespace ElementPrefetch {

constexpr int Near = 8;
constexpr int Far = 2 * Near;

// Every line from address to address + Bytes. A fixed count, which the
// compiler unrolls: it deletes a loop of prefetches of unknown length as a
// loop without effect.
template<std::size_t Bytes> inline void lines(const void *address)
{
    static_assert(Bytes > 0, "at least one byte");
    const char *const start = static_cast<const char *>(address);
    for (std::size_t offset = 0; offset < Bytes; offset += 64)
        Prefetch::read(start + offset);
    // The last line, when the range starts inside a line.
    Prefetch::read(start + (Bytes - 1));
    // The compiler counts a prefetch as no effect, so it finds a function
    // that only prefetches to have none and drops calls to it (and the walks
    // around them, once inlined). An empty statement it must keep says
    // otherwise; it costs no instruction.
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("" : : "r"(start));
#endif
}

// Every line of the element's own fields (those of CSVGElement): moving a
// member into or out of its group and writing its transform read them all.
inline void fields(const CSVGElement *element)
{
    lines<sizeof(CSVGElement)>(element);
}

// The array's header and first entries, found without reading the array.
inline void attributeArray(const CSVGAttributeValues &values)
{
    static_assert(sizeof(CSVGAttributeValues) == sizeof(void *),
                  "the values are one pointer to their shared array");
    const void *array;
    std::memcpy(&array, static_cast<const void *>(&values), sizeof array);
    if (array)
        lines<3 * 64>(array);
}

// The element's attribute array; its fields must have come.
inline void attributes(const CSVGElement *element)
{
    attributeArray(element->attributeValues());
}

// A text's header and first characters, found without reading the text.
inline void text(const QString &text)
{
    lines<2 * 64>(const_cast<QString &>(text).data_ptr());
}

// The header and first characters of every value of the element, which
// writing its text reads. Reads the attribute array, which must have come.
inline void values(const CSVGElement *element)
{
    const CSVGAttributeValues &values = element->attributeValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text(it.value());
}

// The text stored under key, to be replaced: its header and first
// characters. Reads the attribute array, which must have come.
inline void storedText(const CSVGElement *element, int key)
{
    const CSVGAttributeValues &values = element->attributeValues();
    const auto it = values.constFind(key);
    if (it != values.cend())
        text(*it);
}

// What a walk reads of each member: its fields only (moving it in the
// tree), or its attributes as well (writing one).
enum class Reads { Fields, FieldsAndAttributes };

// In a walk over list (step +1 to the end, -1 to the front), asks for what
// the member member(list[index]) reached Far and Near steps later needs.
template<class List, class Member>
inline void ahead(const List &list, int index, int step, Member member,
                  Reads reads = Reads::FieldsAndAttributes)
{
    const int far = index + step * Far;
    if (far >= 0 && far < int(list.size()))
        fields(member(list[typename List::size_type(far)]));
    if (reads == Reads::Fields)
        return;
    const int near = index + step * Near;
    if (near >= 0 && near < int(list.size()))
        attributes(member(list[typename List::size_type(near)]));
}

// The same over a list of the members themselves.
template<class List>
inline void ahead(const List &list, int index, int step, Reads reads = Reads::FieldsAndAttributes)
{
    ahead(list, index, step, [](const CSVGElement *member) { return member; }, reads);
}

} // namespace ElementPrefetch
