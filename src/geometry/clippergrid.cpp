#include "geometry/clippergrid.h"

#include <cmath>

bool ClipperGrid::toUnits(double millimetres, ClipperLib::cInt &units)
{
    const double scaled = millimetres * Scale;
    if (!(std::fabs(scaled) < Limit)) { // NaN fails too
        units = 0;
        return false;
    }
    units = static_cast<ClipperLib::cInt>(scaled); // truncated toward zero
    return true;
}

ClipperLib::Path ClipperGrid::toPath(const QPolygonF &polygon, bool reverse)
{
    ClipperLib::Path path;
    const int count = polygon.size();
    path.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QPointF &p = polygon.at(reverse ? count - 1 - i : i);
        ClipperLib::IntPoint point;
        if (!toUnits(p.x(), point.X) || !toUnits(p.y(), point.Y))
            return {};
        path.push_back(point);
    }
    return path;
}

QPolygonF ClipperGrid::toClosedPolygon(const ClipperLib::Path &path)
{
    QPolygonF polygon;
    if (path.empty())
        return polygon;
    polygon.reserve(static_cast<int>(path.size()) + 1);
    for (const ClipperLib::IntPoint &p : path)
        polygon.append(QPointF(p.X / Scale, p.Y / Scale));
    polygon.append(polygon.constFirst());
    return polygon;
}

bool ClipperGrid::offset(const QPolygonF &outline, double delta, double miterLimit,
                         double arcTolerance, ClipperLib::JoinType joinType,
                         ClipperLib::EndType endType, ClipperLib::Paths &solution)
{
    solution.clear();
    if (!std::isfinite(delta) || !std::isfinite(arcTolerance))
        return false;
    const ClipperLib::Path input = toPath(outline);
    if (input.empty())
        return false;
    try {
        ClipperLib::ClipperOffset offsetter(miterLimit, arcTolerance);
        offsetter.AddPath(input, joinType, endType);
        offsetter.Execute(solution, delta * Scale);
    } catch (const ClipperLib::clipperException &) {
        solution.clear(); // an outline too large for the grid offsets to nothing
        return false;
    }
    return true;
}
