#include "model/svgownpoint.h"

#include "model/svgmatrix.h"

#include <cmath>

bool mapToOwnCoordinates(const CSVGMatrix &ctm, const QPointF &point, QPointF &own)
{
    const double determinant = ctm.a * ctm.d - ctm.b * ctm.c;
    if (determinant == 0.0 || !std::isfinite(determinant))
        return false;
    CSVGMatrix inverse = ctm;
    inverse.invert();
    own = inverse.map(point);
    return std::isfinite(own.x()) && std::isfinite(own.y());
}
