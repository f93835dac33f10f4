// The largest polygon of an outline and its offsets on Clipper's integer grid.

#include "model/svgelementshape.h"

#include "document/svgutils.h"
#include "geometry/clippergrid.h"
#include "geometry/douglaspeucker.h"
#include "geometry/pathpolygons.h"

#include <cmath>
#include <vector>

QPolygonF pathToPolygon(const QPainterPath &path)
{
    const QList<QPolygonF> polygons = CSVGUtils::pathToPolygons(path, QTransform());
    const QPolygonF *largest = largestPolygon(polygons);
    return largest ? *largest : QPolygonF();
}

QPolygonF CSVGElementShape::largestOutlinePolygon()
{
    OutlinePolygons known;
    return largestOutlinePolygon(known);
}

QPolygonF CSVGElementShape::largestOutlinePolygon(OutlinePolygons &known)
{
    const auto kept = known.constFind(this);
    if (kept != known.constEnd())
        return kept.value();
    if (!outlineIsUnion()) {
        const QPolygonF polygon = pathToPolygon(outlinePath());
        known.insert(this, polygon);
        return polygon;
    }
    // Each child's outline starts its own subpaths, so the largest polygon
    // of the joined outline is the first largest of the children's.
    std::vector<QPolygonF> candidates;
    for (CSVGElement *child : childElements()) {
        CSVGElementShape *shape = drawnChild(child);
        if (!shape)
            continue;
        QPolygonF polygon = shape->largestOutlinePolygon(known);
        if (!polygon.isEmpty())
            candidates.push_back(std::move(polygon));
    }
    const QPolygonF *largest = largestPolygon(candidates);
    const QPolygonF best = largest ? *largest : QPolygonF();
    known.insert(this, best);
    return best;
}

std::vector<QPolygonF> CSVGElementShape::offsetPolygons(double delta, double arcTolerance,
                                                        ClipperLib::JoinType joinType,
                                                        ClipperLib::EndType endType)
{
    std::vector<QPolygonF> result;
    const QPolygonF outline = pathToPolygon(outlinePath());
    ClipperLib::Paths solution;
    if (!std::isfinite(arcTolerance)
        || !ClipperGrid::offset(outline, delta, 2.0, arcTolerance * ClipperGrid::Scale, joinType,
                                endType, solution))
        return result;

    const DouglasPeuckerSimplify simplifier;
    result.reserve(solution.size());
    for (const ClipperLib::Path &piece : solution) {
        if (piece.empty())
            continue;
        QPolygonF polygon = ClipperGrid::toClosedPolygon(piece);
        QPolygonF simplified = simplifier.simplify(polygon, 1e-6);
        result.push_back(simplified.size() >= 3 ? std::move(simplified) : std::move(polygon));
    }
    return result;
}
