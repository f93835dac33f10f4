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

    QPolygonF current;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (current.size() >= 2)
                polygons.append(std::move(current));
            current = QPolygonF();
            current.reserve(16);
            current.append(transform.map(QPointF(e.x, e.y)));
            break;
        case QPainterPath::LineToElement:
            current.append(transform.map(QPointF(e.x, e.y)));
            break;
        case QPainterPath::CurveToElement:
            if (i > 0 && i + 2 < count) {
                const QPainterPath::Element start = path.elementAt(i - 1);
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                flattener.flattenCubic(transform.map(QPointF(start.x, start.y)),
                                       transform.map(QPointF(e.x, e.y)),
                                       transform.map(QPointF(c2.x, c2.y)),
                                       transform.map(QPointF(end.x, end.y)), current);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed by its curve-to
        }
    }
    if (current.size() >= 2)
        polygons.append(std::move(current));
    return polygons;
}

double boxArea(const QPolygonF &polygon)
{
    const QRectF box = polygon.boundingRect();
    return box.width() * box.height();
}
