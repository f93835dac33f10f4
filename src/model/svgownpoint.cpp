/*
 * Carries a point back through an inverted copy of the matrix.
 */
#include "model/svgownpoint.h"

#include "model/svgmatrix.h"

#include <cmath>

bool mapToOwnCoordinates(const CSVGMatrix &ctm, const QPointF &point, QPointF &own)
{
    CSVGMatrix inverse = ctm;
    if (!inverse.invert())
        return false;
    own = inverse.map(point);
    // Overflow answers false with own already written.
    return std::isfinite(own.x()) && std::isfinite(own.y());
}
