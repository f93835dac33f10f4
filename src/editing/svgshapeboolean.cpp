// Union and cut of shape outlines on Clipper's integer grid.

#include "editing/svgshapeboolean.h"

#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "geometry/clippergrid.h"

#include <QLineF>
#include <QTransform>

#include <cmath>

namespace {

// A point of integer-unit coordinates, rounded; false when it leaves the grid.
bool unitPoint(double x, double y, ClipperLib::IntPoint &point)
{
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= ClipperGrid::Limit
        || std::fabs(y) >= ClipperGrid::Limit)
        return false;
    point.X = static_cast<ClipperLib::cInt>(std::llround(x));
    point.Y = static_cast<ClipperLib::cInt>(std::llround(y));
    return true;
}

// The cut of one straight segment: a band two units wide around it, one unit
// longer at each end. Its width does not depend on the direction, so a cut at
// any angle separates what it crosses.
ClipperLib::Path sliverAround(const QPointF &a, const QPointF &b)
{
    const QPointF start = a * ClipperGrid::Scale;
    const QPointF end = b * ClipperGrid::Scale;
    const QLineF line(start, end);
    const double length = line.length();
    if (!std::isfinite(length) || length <= 0.0)
        return {};
    const QPointF along = (end - start) / length;
    const QPointF across(-along.y(), along.x());
    const QPointF from = start - along;
    const QPointF to = end + along;
    const QPointF corners[] = { from + across, to + across, to - across, from - across };
    ClipperLib::Path path;
    for (const QPointF &corner : corners) {
        ClipperLib::IntPoint point;
        if (!unitPoint(corner.x(), corner.y(), point))
            return {};
        path.push_back(point);
    }
    return path;
}

} // namespace

CSVGShapeBoolean::CSVGShapeBoolean(CSVGDocument *document)
    : ClipperLib::Clipper(0)
    , m_document(document)
{
}

CSVGShapeBoolean::~CSVGShapeBoolean() = default;

void CSVGShapeBoolean::addRegion(const CSVGRegion &region, bool reverse)
{
    const QList<QPolygonF> polygons = CSVGUtils::pathToPolygons(region.path, QTransform());
    if (polygons.isEmpty())
        return;
    const ClipperLib::Path path = ClipperGrid::toPath(polygons.first(), reverse);
    if (!path.empty())
        AddPath(path, ClipperLib::ptSubject, true);
    for (const CSVGRegion &child : region.children)
        addRegion(child, !reverse);
}

CSVGElement *CSVGShapeBoolean::addShape(CSVGElement *shape)
{
    CSVGRegionList regions;
    CSVGUtils::collectRegions(shape, regions);
    if (regions.empty())
        return nullptr;
    sortRegions(regions);
    CSVGElement *largest = regions.back().source;
    const CSVGRegionList roots = buildRegionTree(regions);
    for (const CSVGRegion &root : roots)
        addRegion(root, false);
    return largest;
}

QList<CSVGElement *> &CSVGShapeBoolean::unite(QList<CSVGElement *> &result,
                                              const QList<CSVGElement *> &shapes, bool close)
{
    result.clear();
    CSVGElement *representative = nullptr;
    for (CSVGElement *shape : shapes) {
        // A shape without any outline (an empty group) takes no part.
        if (!shape || !shape->isShape())
            continue;
        if (CSVGElement *largest = addShape(shape))
            representative = largest;
    }
    collectResult(ClipperLib::ctUnion, representative, close, result);
    return result;
}

QList<CSVGElement *> &CSVGShapeBoolean::splitByLine(QList<CSVGElement *> &result,
                                                    CSVGElement *shape, const QPainterPath &line,
                                                    bool close)
{
    result.clear();
    if (!shape || !shape->isShape())
        return result;

    CSVGRegionList regions;
    CSVGUtils::collectRegions(shape, regions);
    if (regions.empty())
        return result;
    sortRegions(regions);
    const CSVGRegionList roots = buildRegionTree(regions);
    for (const CSVGRegion &root : roots)
        addRegion(root, false);
    CSVGElement *element = roots.back().source;

    if (line.elementCount() == 2) {
        const ClipperLib::Path sliver = sliverAround(line.elementAt(0), line.elementAt(1));
        if (!sliver.empty())
            AddPath(sliver, ClipperLib::ptClip, true);
    } else {
        for (const QPolygonF &polygon : CSVGUtils::pathToPolygons(line, QTransform())) {
            const ClipperLib::Path clip = ClipperGrid::toPath(polygon, false);
            if (!clip.empty())
                AddPath(clip, ClipperLib::ptClip, true);
        }
    }
    collectResult(ClipperLib::ctDifference, element, close, result);
    return result;
}

void CSVGShapeBoolean::collectResult(ClipperLib::ClipType type, CSVGElement *element, bool close,
                                     QList<CSVGElement *> &result)
{
    ClipperLib::Paths solution;
    Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);

    CSVGRegionList regions;
    for (const ClipperLib::Path &polygon : solution) {
        if (polygon.empty())
            continue;
        QPainterPath path;
        path.moveTo(polygon.front().X / ClipperGrid::Scale, polygon.front().Y / ClipperGrid::Scale);
        for (std::size_t i = 1; i < polygon.size(); ++i)
            path.lineTo(polygon[i].X / ClipperGrid::Scale, polygon[i].Y / ClipperGrid::Scale);
        if (close)
            path.lineTo(polygon.front().X / ClipperGrid::Scale,
                        polygon.front().Y / ClipperGrid::Scale);
        // As every region, it runs with a non-negative signed area.
        CSVGRegionList own = CSVGUtils::pathRegions(element, path);
        for (CSVGRegion &region : own)
            regions.push_back(std::move(region));
    }
    if (!m_document || regions.empty())
        return;

    CSVGUtils utils(m_document);
    const QList<CSVGElement *> made = utils.regionsToPaths(regions);
    CSVGElement *root = m_document->getRootElement();
    for (CSVGElement *item : made) {
        if (item->parent() == root) {
            result.append(item);
            continue;
        }
        // A detached path: the root takes it, or nobody keeps it.
        std::unique_ptr<CSVGElement> owned(item->parent() ? nullptr : item);
        if (root && owned && root->appendChild(item, false, false)) {
            owned.release();
            result.append(item);
        }
    }
}
