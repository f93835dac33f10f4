/*
 * Measures each flattened subpath by its bounding box in one pass.
 */
#include "output/hpglflattening.h"

#include "editing/svgutils.h"

#include <QTransform>

namespace HpglFlattening {

QPolygonF largestPolygon(const QPainterPath &path)
{
    QPolygonF best;
    double bestArea = 0.0;
    bool first = true;
    for (const QPolygonF &polygon : CSVGUtils::pathToPolygons(path, QTransform())) {
        const QRectF box = polygon.boundingRect();
        const double area = box.width() * box.height();
        // Without first, subpaths of zero area, such as one straight line, would never beat 0.0
        // and the result would be empty.
        if (first || area > bestArea) {
            best = polygon;
            bestArea = area;
            first = false;
        }
    }
    return best;
}

} // namespace HpglFlattening
