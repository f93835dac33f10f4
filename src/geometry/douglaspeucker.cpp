#include "geometry/douglaspeucker.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

DouglasPeuckerSimplify::DouglasPeuckerSimplify() = default;

namespace {

struct Point
{
    double x;
    double y;
};

// Distance of p from the segment a-b (from a when the segment has no length).
double segmentDistance(const Point &p, const Point &a, const Point &b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double cx = a.x;
    double cy = a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared != 0.0) {
        const double r
            = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
        cx += r * dx;
        cy += r * dy;
    }
    const double ex = p.x - cx;
    const double ey = p.y - cy;
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

QPolygonF DouglasPeuckerSimplify::simplify(const QPolygonF &polygon, double tolerance) const
{
    const int n = polygon.size();
    if (n < 2 || polygon.first() != polygon.last())
        return polygon;
    if (!(tolerance >= 0.0))
        tolerance = 0.0;

    // Work on coordinates scaled to the larger bounding-box side, so the
    // tolerance is relative to the outline's size.
    const QRectF box = polygon.boundingRect();
    const double scale = std::max(box.width(), box.height());
    if (!(scale > 0.0) || !std::isfinite(scale))
        return polygon; // all points equal, or not a usable outline

    std::vector<Point> normalised(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QPointF &p = polygon.at(i);
        normalised[static_cast<size_t>(i)]
            = { (p.x() - box.left()) / scale, (p.y() - box.top()) / scale };
    }

    // Splitting (a, m) before (m, b) keeps points in ascending index order, so
    // flags plus an explicit stack give the same result as the recursion
    // without its depth on long outlines.
    std::vector<char> keep(static_cast<size_t>(n), 0);
    std::vector<std::pair<int, int>> work;
    work.emplace_back(0, n - 1);
    while (!work.empty()) {
        const auto [a, b] = work.back();
        work.pop_back();
        const Point &pa = normalised[static_cast<size_t>(a)];
        const Point &pb = normalised[static_cast<size_t>(b)];
        double dmax = 0.0;
        int m = -1;
        for (int i = a + 1; i < b; ++i) {
            const double d = segmentDistance(normalised[static_cast<size_t>(i)], pa, pb);
            if (d > dmax) {
                dmax = d;
                m = i;
            }
        }
        if (m < 0 || dmax <= tolerance)
            continue;
        keep[static_cast<size_t>(m)] = 1;
        work.emplace_back(m, b);
        work.emplace_back(a, m);
    }

    // The input's own vertices are returned (no rounding through the scaled
    // form). The first kept point must be the start: an outline that passes
    // through its start again keeps that later vertex in the middle.
    QPolygonF result;
    result.reserve(n);
    result.append(polygon.first());
    for (int i = 1; i < n - 1; ++i) {
        if (keep[static_cast<size_t>(i)])
            result.append(polygon.at(i));
    }
    result.append(polygon.first());
    return result;
}
