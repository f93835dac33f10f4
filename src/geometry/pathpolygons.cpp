/*
 * Turns painter paths into plain polygons by walking their elements once, collecting points until
 * the next move-to starts a new subpath. Straight points are taken directly and cubics go through
 * the flattener. Open subpaths stay open, as no closing point is added.
 */
#include "geometry/pathpolygons.h"

#include "geometry/bezierflattener.h"

#include <utility>

QList<QPolygonF> flattenPath(const QPainterPath &path, const QTransform &transform,
                             double tolerance)
{
    QList<QPolygonF> polygons;
    const int count = path.elementCount();
    if (count == 0)
        return polygons;

    BezierFlattener flattener;
    flattener.setTolerance(tolerance);

    // Most callers pass no transform: the points are taken as they are,
    // which is what mapping them through the identity gives.
    const bool identity = transform.type() == QTransform::TxNone;
    // Control points are mapped before flattening, so the tolerance is measured in the transformed
    // units.
    const auto place = [&](const QPainterPath::Element &e) {
        return identity ? QPointF(e.x, e.y) : transform.map(QPointF(e.x, e.y));
    };

    QPolygonF current;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (current.size() >= 2)
                polygons.append(std::move(current));
            // Gives the moved-from polygon a known state and also discards a lone point left by
            // the previous move-to.
            current = QPolygonF();
            current.reserve(16);
            current.append(place(e));
            break;
        case QPainterPath::LineToElement:
            current.append(place(e));
            break;
        case QPainterPath::CurveToElement:
            // A cubic takes three elements and starts at the point before them: with i at 1,
            // elements 0 to 3 are read, so count must be at least 4.
            if (i > 0 && i + 2 < count) {
                flattener.flattenCubic(place(path.elementAt(i - 1)), place(e),
                                       place(path.elementAt(i + 1)), place(path.elementAt(i + 2)),
                                       current);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed by its curve-to
        }
    }
    // No move-to follows the last subpath, so it is stored here.
    if (current.size() >= 2)
        polygons.append(std::move(current));
    return polygons;
}

double boxArea(const QPolygonF &polygon)
{
    // A horizontal or vertical line has a flat box and gives 0, whatever its length.
    const QRectF box = polygon.boundingRect();
    return box.width() * box.height();
}
