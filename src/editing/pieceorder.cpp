#include "editing/pieceorder.h"

#include "model/svgelementshape.h"

#include <cmath>

bool lessByLeftEdge(CSVGElement *a, CSVGElement *b)
{
    CSVGElementShape *first = CSVGElementShape::fromElement(a);
    CSVGElementShape *second = CSVGElementShape::fromElement(b);
    if (!first || !second)
        return first && !second;
    const CSVGRect boundsA = first->bounds();
    const CSVGRect boundsB = second->bounds();
    return lessByLeftEdgeBounds(&boundsA, &boundsB);
}

bool lessByLeftEdgeBounds(const CSVGRect *a, const CSVGRect *b)
{
    if (!a || !b)
        return a && !b;
    if (std::fabs(a->x - b->x) < 0.001)
        return a->y < b->y;
    return a->x < b->x;
}
