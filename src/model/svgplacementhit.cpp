#include "model/svgplacementhit.h"

#include <cmath>

bool placementBoxHit(const CSVGRect &box, double margin, const CSVGMatrix &ctm,
                     const QPointF &point)
{
    CSVGMatrix inverse = ctm;
    if (!inverse.invert())
        return false;
    return box.inflated(margin, margin).containsPoint(inverse.map(point));
}
