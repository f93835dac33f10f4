#include "editing/geometryroutines.h"

#include "document/svgdocument.h"
#include "geometry/plane.h"
#include "model/svgelementshape.h"
#include "model/svgmatrix.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

// The corners of a regular polygon are spaced by this full turn, a fixed
// value like the element model's pi (and not twice it), so that the same
// points always give the same corners.
constexpr double kFullTurn = 6.2831853;

} // namespace

QVector<QPointF> regularPolygonPoints(const QPointF &z, const QPointF &p0, int n)
{
    QVector<QPointF> corners;
    if (n <= 0)
        return corners;
    corners.reserve(n);
    corners.append(p0);
    const double dx = p0.x() - z.x();
    const double dy = p0.y() - z.y();
    for (int i = 1; i < n; ++i) {
        const double theta = i * kFullTurn / n;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        corners.append(QPointF(z.x() + dx * c - dy * s, z.y() + dx * s + dy * c));
    }
    return corners;
}

QVector<QPointF> regularPolygonFromPoints(const QVector<QPointF> &points)
{
    const int n = points.size();
    if (n <= 2)
        return points;
    const QPointF p0 = points.at(0);
    const QPointF p1 = points.at(1);
    const QPointF p2 = points.at(2);
    const double edge = distance(p0, p1);
    if (edge <= 0.0 || !std::isfinite(edge))
        return points;

    // Half the interior angle in whole degrees, computed in integers.
    const int k = (n * 90 - 180) / n;
    const double apothem = edge / 2.0 * std::tan(k * CSVGMatrix::Pi / 180.0);
    const QPointF mid = (p0 + p1) / 2.0;
    const QPointF v = (p1 - p0) / edge;
    const QPointF normal(-v.y(), v.x());
    const QPointF c1 = mid + apothem * normal;
    const QPointF c2 = mid - apothem * normal;
    const QPointF centre = distance(c1, p2) > distance(c2, p2) ? c2 : c1;
    return regularPolygonPoints(centre, p0, n);
}

QVector<QPointF> GeometryRoutines::regularPolygon(const QVector<QPointF> &points)
{
    return regularPolygonFromPoints(points);
}

bool bisectPickBoundary(const PickRecord &record, int a, int b, QPointF &out)
{
    const int m = record.outline.size();
    if (m == 0)
        return false;
    const int outside = ((a % m) + m) % m;
    const int inside = ((b % m) + m) % m;
    const auto isPicked = [&record](int index) {
        return std::binary_search(record.picked.cbegin(), record.picked.cend(), index);
    };
    if (isPicked(outside) || !isPicked(inside))
        return false;

    QPointF p1 = record.outline.at(outside);
    QPointF p2 = record.outline.at(inside);
    // Halving ends within about 1 mm; the bound only guards non-finite input.
    for (int step = 0; step < 2000; ++step) {
        out = (p1 + p2) / 2.0;
        if (!(distance(p1, out) > 1.0))
            return true;
        if (record.region.contains(out))
            p2 = out;
        else
            p1 = out;
    }
    return true;
}

namespace {

enum OutCode { Inside = 0, Bottom = 1, Top = 2, Left = 4, Right = 8 };

int outCode(double x, double y, double left, double top, double right, double bottom)
{
    int code = Inside;
    if (y < top)
        code |= Top;
    else if (y > bottom)
        code |= Bottom;
    if (x < left)
        code |= Left;
    else if (x > right)
        code |= Right;
    // NaN compares false with every edge: it is outside, not inside.
    if (std::isnan(x) || std::isnan(y))
        code = Top | Bottom | Left | Right;
    return code;
}

} // namespace

bool clipSegmentToRect(QPointF &a, QPointF &b, const QRectF &rect, double margin)
{
    const double left = rect.left();
    const double top = rect.top();
    const double right = rect.right() + margin;
    const double bottom = rect.bottom();
    double x1 = a.x();
    double y1 = a.y();
    double x2 = b.x();
    double y2 = b.y();
    int code1 = outCode(x1, y1, left, top, right, bottom);
    int code2 = outCode(x2, y2, left, top, right, bottom);
    // Each pass moves one end onto a boundary and clears at least one bit,
    // so a segment is settled within a few passes.
    for (int pass = 0; pass < 8; ++pass) {
        if ((code1 | code2) == 0) {
            a = QPointF(x1, y1);
            b = QPointF(x2, y2);
            return true;
        }
        if (code1 & code2)
            return false;
        const bool moveFirst = code1 != 0;
        const int code = moveFirst ? code1 : code2;
        double x = 0.0;
        double y = 0.0;
        if (code & Top) {
            x = x1 + (x2 - x1) * (top - y1) / (y2 - y1);
            y = top;
        } else if (code & Bottom) {
            x = x1 + (x2 - x1) * (bottom - y1) / (y2 - y1);
            y = bottom;
        } else if (code & Right) {
            y = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
            x = right;
        } else {
            y = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
            x = left;
        }
        if (moveFirst) {
            x1 = x;
            y1 = y;
            code1 = outCode(x1, y1, left, top, right, bottom);
        } else {
            x2 = x;
            y2 = y;
            code2 = outCode(x2, y2, left, top, right, bottom);
        }
    }
    return false;
}

QList<QPolygonF> clipPolylineToRect(const QPolygonF &polyline, const QRectF &rect, double margin)
{
    QList<QPolygonF> pieces;
    if (polyline.size() < 2)
        return pieces;
    QPolygonF current;
    for (int i = 0; i + 1 < polyline.size(); ++i) {
        QPointF start = polyline.at(i);
        QPointF end = polyline.at(i + 1);
        if (!clipSegmentToRect(start, end, rect, margin))
            continue;
        if (!current.isEmpty() && current.last() == start) {
            current.append(end);
        } else {
            if (!current.isEmpty())
                pieces.append(current);
            current = QPolygonF();
            current << start << end;
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

bool isNegativeArea(const QPolygonF &points)
{
    double sum = 0.0;
    for (int i = 0; i + 1 < points.size(); ++i)
        sum += points.at(i).x() * points.at(i + 1).y() - points.at(i + 1).x() * points.at(i).y();
    return sum < 0.0;
}

QList<CSVGElement *> GeometryRoutines::elementsInRect(CSVGDocument &doc, const QRectF &rect)
{
    QList<CSVGElement *> found;
    if (!doc.getRootElement())
        return found;
    QPainterPath band;
    band.addRect(rect);
    const QList<CSVGElement *> &children = doc.getRootElement()->childElements();
    for (int i = children.size() - 1; i >= 0; --i) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(children.at(i));
        if (!shape)
            continue;
        const QPainterPath outline = shape->outlinePath();
        // A band drawn inside a large piece does not select the piece.
        if (outline.intersects(band) && !outline.contains(band))
            found.append(children.at(i));
    }
    return found;
}
