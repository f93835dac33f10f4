// The largest polygon of an outline and its offsets on Clipper's integer grid.

#include "model/svgelementshape.h"

#include "document/svgutils.h"
#include "geometry/douglaspeucker.h"

#include <cmath>

namespace {

// One integer unit is 0.1 µm.
constexpr double kClipperScale = 10000.0;
// Clipper refuses coordinates beyond its high range (2^62 - 1).
constexpr double kClipperLimit = 4.0e18;

// x scaled and truncated toward zero; false when it does not fit the grid.
bool toClipper(double value, ClipperLib::cInt &out)
{
    const double scaled = value * kClipperScale;
    if (!(std::fabs(scaled) < kClipperLimit)) // NaN fails too
        return false;
    out = static_cast<ClipperLib::cInt>(scaled);
    return true;
}

} // namespace

QPolygonF pathToPolygon(const QPainterPath &path)
{
    const QList<QPolygonF> polygons = CSVGUtils::pathToPolygons(path, QTransform());
    int best = -1;
    double bestArea = 0.0;
    for (int i = 0; i < polygons.size(); ++i) {
        const QRectF box = polygons.at(i).boundingRect();
        const double area = box.width() * box.height();
        if (best < 0 || area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best < 0 ? QPolygonF() : polygons.at(best);
}

std::vector<QPolygonF> CSVGElementShape::offsetPolygons(double delta, double arcTolerance,
                                                        ClipperLib::JoinType joinType,
                                                        ClipperLib::EndType endType)
{
    std::vector<QPolygonF> result;
    const QPolygonF outline = pathToPolygon(outlinePath());
    if (outline.isEmpty() || !std::isfinite(delta) || !std::isfinite(arcTolerance))
        return result;

    ClipperLib::Path input;
    input.reserve(static_cast<std::size_t>(outline.size()));
    for (const QPointF &p : outline) {
        ClipperLib::cInt x = 0;
        ClipperLib::cInt y = 0;
        if (!toClipper(p.x(), x) || !toClipper(p.y(), y))
            return result;
        input.emplace_back(x, y);
    }

    ClipperLib::Paths solution;
    try {
        ClipperLib::ClipperOffset offset(2.0, arcTolerance * kClipperScale);
        offset.AddPath(input, joinType, endType);
        offset.Execute(solution, delta * kClipperScale);
    } catch (const ClipperLib::clipperException &) {
        return result; // an outline too large for the grid offsets to nothing
    }

    const DouglasPeuckerSimplify simplifier;
    result.reserve(solution.size());
    for (const ClipperLib::Path &piece : solution) {
        if (piece.empty())
            continue;
        QPolygonF polygon;
        polygon.reserve(static_cast<int>(piece.size()) + 1);
        for (const ClipperLib::IntPoint &p : piece)
            polygon.append(QPointF(p.X / kClipperScale, p.Y / kClipperScale));
        polygon.append(polygon.first());
        QPolygonF simplified = simplifier.simplify(polygon, 1e-6);
        result.push_back(simplified.size() >= 3 ? std::move(simplified) : std::move(polygon));
    }
    return result;
}
