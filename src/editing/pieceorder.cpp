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
    if (std::fabs(boundsA.x - boundsB.x) < 0.001)
        return boundsA.y < boundsB.y;
    return boundsA.x < boundsB.x;
}
