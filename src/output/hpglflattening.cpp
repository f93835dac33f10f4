#include "output/hpglflattening.h"

#include "model/svgconfig.h"

#include <QVector>

#include <algorithm>
#include <array>

namespace {

QPointF midpoint(const QPointF &a, const QPointF &b)
{
    return QPointF((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
}

// Adaptive subdivision of one cubic: a piece is flat when its control points
// lie close enough to the chord (the bound is 16 t^2 on the squared
// deviation measure).
void flattenCubic(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                  double tolerance, QPolygonF &polygon)
{
    const double t = std::max(0.0, tolerance);
    const double limit = 16.0 * t * t;
    if (!(limit > 0.0))
        return;
    if (polygon.isEmpty() || polygon.last() != p0)
        polygon.append(p0);

    using Piece = std::array<QPointF, 4>;
    QVector<Piece> stack;
    stack.append({ p0, p1, p2, p3 });
    while (!stack.isEmpty()) {
        const Piece a = stack.last();
        const double ux = 3.0 * a[1].x() - 2.0 * a[0].x() - a[3].x();
        const double vx = 3.0 * a[2].x() - 2.0 * a[3].x() - a[0].x();
        const double uy = 3.0 * a[1].y() - 2.0 * a[0].y() - a[3].y();
        const double vy = 3.0 * a[2].y() - 2.0 * a[3].y() - a[0].y();
        const bool flat = std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy) < limit;
        if (flat) {
            if (stack.size() == 1)
                break;
            polygon.append(a[3]);
            stack.removeLast();
            continue;
        }
        const QPointF m01 = midpoint(a[0], a[1]);
        const QPointF m12 = midpoint(a[1], a[2]);
        const QPointF m23 = midpoint(a[2], a[3]);
        const QPointF m012 = midpoint(m01, m12);
        const QPointF m123 = midpoint(m12, m23);
        const QPointF m = midpoint(m012, m123);
        stack.last() = { m, m123, m23, a[3] };
        stack.append({ a[0], m01, m012, m });
    }
    polygon.append(p3);
}

} // namespace

namespace HpglFlattening {

QList<QPolygonF> polygons(const QPainterPath &path)
{
    const double tolerance =
            CSVGConfig::value(QStringLiteral("BezierFlatteningThreshold")).toDouble();
    QList<QPolygonF> result;
    if (path.isEmpty())
        return result;

    QPolygonF current;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (current.size() >= 2)
                result.append(current);
            current.clear();
            current.reserve(16);
            current.append(QPointF(e));
            break;
        case QPainterPath::LineToElement:
            current.append(QPointF(e));
            break;
        case QPainterPath::CurveToElement:
            if (i >= 1 && i + 2 < count) {
                flattenCubic(QPointF(path.elementAt(i - 1)), QPointF(e),
                             QPointF(path.elementAt(i + 1)), QPointF(path.elementAt(i + 2)),
                             tolerance, current);
            }
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (current.size() >= 2)
        result.append(current);
    return result;
}

QPolygonF largestPolygon(const QPainterPath &path)
{
    QPolygonF best;
    double bestArea = 0.0;
    bool first = true;
    for (const QPolygonF &polygon : polygons(path)) {
        const QRectF box = polygon.boundingRect();
        const double area = box.width() * box.height();
        if (first || area > bestArea) {
            best = polygon;
            bestArea = area;
            first = false;
        }
    }
    return best;
}

} // namespace HpglFlattening
