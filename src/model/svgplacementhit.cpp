#include "model/svgplacementhit.h"

#include <cmath>

bool placementBoxHit(const CSVGRect &box, double margin, const CSVGMatrix &ctm,
                     const QPointF &point)
{
    const double determinant = ctm.a * ctm.d - ctm.b * ctm.c;
    if (determinant == 0.0 || !std::isfinite(determinant))
        return false;
    CSVGMatrix inverse = ctm;
    inverse.invert();
    return box.inflated(margin, margin).containsPoint(inverse.map(point));
}
