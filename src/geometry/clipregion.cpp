#include "geometry/clipregion.h"

#include "geometry/clippergrid.h"
#include "geometry/pathpolygons.h"

#include <QTransform>

namespace {

using ClipperLib::Clipper;
using ClipperLib::Path;
using ClipperLib::Paths;

ClipperLib::PolyFillType fillType(Qt::FillRule rule)
{
    return rule == Qt::OddEvenFill ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

// The subpaths of an outline, each a path of its own, so that one wholly
// inside the region is kept as it is.
QList<QPainterPath> subpathsOf(const QPainterPath &outline)
{
    QList<QPainterPath> subpaths;
    const int count = outline.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo() || subpaths.isEmpty()) {
            subpaths.append(QPainterPath(QPointF(e.x, e.y)));
            continue;
        }
        QPainterPath &current = subpaths.last();
        if (e.isLineTo()) {
            current.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPainterPath::Element c2 = outline.elementAt(i + 1);
            const QPainterPath::Element end = outline.elementAt(i + 2);
            current.cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
            i += 2;
        }
    }
    return subpaths;
}

QPolygonF toPolygon(const Path &path, bool closed)
{
    QPolygonF polygon;
    polygon.reserve(int(path.size()) + 1);
    for (const ClipperLib::IntPoint &p : path)
        polygon.append(QPointF(double(p.X) / ClipperGrid::Scale, double(p.Y) / ClipperGrid::Scale));
    if (closed && !polygon.isEmpty())
        polygon.append(polygon.constFirst());
    return polygon;
}

// Runs one operation of the subject against the region; false when Clipper
// refuses the coordinates.
template<class Result>
bool execute(ClipperLib::ClipType operation, const Path &subject, bool closed, const Paths &region,
             Result &result)
{
    try {
        Clipper clipper;
        clipper.AddPath(subject, ClipperLib::ptSubject, closed);
        clipper.AddPaths(region, ClipperLib::ptClip, true);
        return clipper.Execute(operation, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (const ClipperLib::clipperException &) {
        return false;
    }
}

// The open pieces of a polyline inside (or, for a difference, outside) the region.
Paths openPieces(ClipperLib::ClipType operation, const Path &subject, const Paths &region)
{
    ClipperLib::PolyTree tree;
    Paths pieces;
    if (execute(operation, subject, false, region, tree))
        ClipperLib::OpenPathsFromPolyTree(tree, pieces);
    return pieces;
}

} // namespace

ClipRegion ClipRegion::fromPolygons(const QList<QPolygonF> &polygons, Qt::FillRule rule)
{
    ClipRegion region;
    Paths paths;
    for (const QPolygonF &polygon : polygons) {
        Path path = ClipperGrid::toPath(polygon);
        if (path.size() >= 3)
            paths.push_back(std::move(path));
    }
    if (paths.empty())
        return region;
    try {
        Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        clipper.Execute(ClipperLib::ctUnion, region.m_area, fillType(rule), fillType(rule));
    } catch (const ClipperLib::clipperException &) {
        region.m_area.clear();
    }
    return region;
}

ClipRegion ClipRegion::combined(const ClipRegion &other, ClipperLib::ClipType operation) const
{
    ClipRegion result;
    try {
        Clipper clipper;
        clipper.AddPaths(m_area, ClipperLib::ptSubject, true);
        clipper.AddPaths(other.m_area, ClipperLib::ptClip, true);
        clipper.Execute(operation, result.m_area, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (const ClipperLib::clipperException &) {
        result.m_area.clear();
    }
    return result;
}

ClipRegion ClipRegion::intersected(const ClipRegion &other) const
{
    if (isEmpty() || other.isEmpty())
        return ClipRegion();
    return combined(other, ClipperLib::ctIntersection);
}

ClipRegion ClipRegion::united(const ClipRegion &other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    return combined(other, ClipperLib::ctUnion);
}

QPainterPath ClipRegion::toPath() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Path &polygon : m_area)
        path.addPolygon(toPolygon(polygon, true));
    return path;
}

QPainterPath ClipRegion::limit(const QPainterPath &outline, double tolerance) const
{
    QPainterPath limited;
    if (isEmpty())
        return limited;
    for (const QPainterPath &subpath : subpathsOf(outline)) {
        const QList<QPolygonF> flattened = flattenPath(subpath, QTransform(), tolerance);
        if (flattened.isEmpty())
            continue;
        const QPolygonF &polygon = flattened.constFirst();
        const Path subject = ClipperGrid::toPath(polygon);
        if (subject.size() < 2)
            continue;
        // Closed only when it encloses something: a line cut there and back
        // is two open passes of the same edge.
        const bool closed = polygon.size() >= 3 && polygon.constFirst() == polygon.constLast()
            && ClipperLib::Area(subject) != 0.0;
        if (closed) {
            Paths outside;
            if (execute(ClipperLib::ctDifference, subject, true, m_area, outside)
                && outside.empty()) {
                limited.addPath(subpath);
                continue;
            }
            Paths inside;
            execute(ClipperLib::ctIntersection, subject, true, m_area, inside);
            for (const Path &piece : inside)
                limited.addPolygon(toPolygon(piece, true));
            continue;
        }
        if (openPieces(ClipperLib::ctDifference, subject, m_area).empty()) {
            limited.addPath(subpath);
            continue;
        }
        for (const Path &piece : openPieces(ClipperLib::ctIntersection, subject, m_area))
            limited.addPolygon(toPolygon(piece, false));
    }
    return limited;
}
