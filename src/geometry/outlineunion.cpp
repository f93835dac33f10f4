/*
 * Nests the input outlines into a containment tree, then groups the outermost ones that overlap
 * and hands each group on. Flattened outer polygons are compared pairwise along a left-to-right
 * sweep, and every overlap found merges two sets in the parent array. A set of one is copied out
 * with its subtree, a larger one goes through a Clipper union. Regions point into the index list
 * and outer outlines point into the tree, so neither may be resized while the sets are in use.
 */
#include "geometry/outlineunion.h"

#include "geometry/clippergrid.h"
#include "geometry/outlineregion.h"
#include "geometry/pathpolygons.h"

#include <QTransform>

#include <algorithm>
#include <numeric>

namespace {

// The region's source points at its index in the input.
using IndexedRegion = OutlineRegion<const std::size_t>;

struct OuterOutline
{
    const IndexedRegion *region = nullptr;
    ClipperLib::Path polygon; // empty when Clipper cannot take it
    QRectF box;
};

// The flag handed to toPath is true when the polygon's own direction differs from the wanted one:
// a hole (positive false) with signed area 12 gives true. An area of 0 counts as positive.
ClipperLib::Path gridPolygon(const QPainterPath &path, double tolerance, bool positive)
{
    const QList<QPolygonF> polygons = flattenPath(path, QTransform(), tolerance);
    // flattenPath drops subpaths of fewer than two points, so even a path with an element can give
    // no polygon.
    if (polygons.isEmpty())
        return {};
    const QPolygonF &polygon = polygons.first();
    return ClipperGrid::toPath(polygon, (signedArea(polygon) >= 0.0) != positive);
}

// Whether the two outlines share some area; outlines that only touch do not.
bool overlap(const ClipperLib::Path &a, const ClipperLib::Path &b)
{
    ClipperLib::Clipper clipper;
    clipper.AddPath(a, ClipperLib::ptSubject, true);
    clipper.AddPath(b, ClipperLib::ptClip, true);
    ClipperLib::Paths common;
    clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    // Area is signed by direction, so it is compared with 0 for inequality.
    return std::any_of(common.begin(), common.end(),
                       [](const ClipperLib::Path &p) { return ClipperLib::Area(p) != 0.0; });
}

// An index that is its own parent names its set. Each step also links the index to its
// grandparent, which shortens later searches: in the chain 3, 2, 1, 0 a search from 3 links 3 to 1
// and 1 to 0.
std::size_t findSet(std::vector<std::size_t> &parent, std::size_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// The region and everything inside it, as they came.
void keep(const IndexedRegion &region, std::vector<UnitedOutline> &out)
{
    out.push_back(UnitedOutline { region.path, *region.source });
    for (const IndexedRegion &child : region.children)
        keep(child, out);
}

// Outer outlines run one way, holes the other, islands the first way again,
// so that under the non-zero rule a hole stays empty and what overlaps it
// fills it.
void addSubtree(ClipperLib::Clipper &clipper, const IndexedRegion &region, bool positive,
                double tolerance)
{
    const ClipperLib::Path polygon = gridPolygon(region.path, tolerance, positive);
    if (polygon.size() >= 3)
        clipper.AddPath(polygon, ClipperLib::ptSubject, true);
    // Children are visited even when this polygon was left out, and the direction still flips, so
    // nesting depth alone decides it.
    for (const IndexedRegion &child : region.children)
        addSubtree(clipper, child, !positive, tolerance);
}

void unite(const std::vector<const OuterOutline *> &set, double tolerance,
           std::vector<UnitedOutline> &out)
{
    ClipperLib::Clipper clipper;
    // The set must not be empty. The strict comparison below keeps the first of equal areas.
    const IndexedRegion *largest = set.front()->region;
    for (const OuterOutline *outer : set) {
        addSubtree(clipper, *outer->region, true, tolerance);
        if (outer->region->area > largest->area)
            largest = outer->region;
    }
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    for (const ClipperLib::Path &path : solution) {
        QPolygonF polygon = ClipperGrid::toClosedPolygon(path);
        if (polygon.size() < 4)
            continue;
        // Clipper returns holes running against outer outlines. After this step both run the same
        // way, so direction no longer tells them apart.
        if (signedArea(polygon) < 0.0)
            std::reverse(polygon.begin(), polygon.end());
        QPainterPath outline;
        outline.addPolygon(polygon);
        outline.closeSubpath();
        out.push_back(UnitedOutline { outline, *largest->source });
    }
}

} // namespace

std::vector<UnitedOutline> uniteOverlappingOutlines(const std::vector<QPainterPath> &outlines,
                                                    double tolerance)
{
    std::vector<std::size_t> indices(outlines.size());
    std::iota(indices.begin(), indices.end(), std::size_t { 0 });
    std::vector<IndexedRegion> regions(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        // Sorting and nesting move the regions about, but this pointer still yields the input
        // position.
        regions[i].source = &indices[i];
        regions[i].path = outlines[i];
        regions[i].closed = true;
    }
    // The tree needs ascending areas, so that the first container found is the smallest.
    sortRegions(regions);
    const std::vector<IndexedRegion> roots = buildRegionTree(regions);

    std::vector<OuterOutline> outers(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        outers[i].region = &roots[i];
        outers[i].polygon = gridPolygon(roots[i].path, tolerance, true);
        outers[i].box = roots[i].path.boundingRect();
    }

    // Only outlines whose boxes meet can overlap: a sweep from left to right
    // offers each outline the ones whose boxes start before its own ends.
    std::vector<std::size_t> byLeft(outers.size());
    std::iota(byLeft.begin(), byLeft.end(), std::size_t { 0 });
    std::sort(byLeft.begin(), byLeft.end(), [&outers](std::size_t a, std::size_t b) {
        return outers[a].box.left() < outers[b].box.left();
    });
    std::vector<std::size_t> parent(outers.size());
    std::iota(parent.begin(), parent.end(), std::size_t { 0 });
    for (std::size_t k = 0; k < byLeft.size(); ++k) {
        const OuterOutline &a = outers[byLeft[k]];
        // An outline without a polygon never joins a set, so it ends alone and is kept as it came.
        if (a.polygon.empty())
            continue;
        for (std::size_t m = k + 1; m < byLeft.size(); ++m) {
            const OuterOutline &b = outers[byLeft[m]];
            // Later boxes start at least as far right, so none of them can meet this one either.
            if (b.box.left() > a.box.right())
                break;
            if (b.polygon.empty() || b.box.top() > a.box.bottom() || b.box.bottom() < a.box.top())
                continue;
            const std::size_t setA = findSet(parent, byLeft[k]);
            const std::size_t setB = findSet(parent, byLeft[m]);
            // Sets join through shared members: if A overlaps B and B overlaps C, all three are
            // united even when A and C are apart. Pairs already in one set skip the costly
            // intersection.
            if (setA != setB && overlap(a.polygon, b.polygon))
                parent[setB] = setA;
        }
    }

    // One slot per outer outline, filled only at the index that names a set; the others stay empty
    // and are passed over below.
    std::vector<std::vector<const OuterOutline *>> sets(outers.size());
    for (std::size_t i = 0; i < outers.size(); ++i)
        sets[findSet(parent, i)].push_back(&outers[i]);
    std::vector<UnitedOutline> out;
    out.reserve(outlines.size());
    for (const std::vector<const OuterOutline *> &set : sets) {
        if (set.size() == 1)
            keep(*set.front()->region, out);
        else if (set.size() > 1)
            unite(set, tolerance, out);
    }
    return out;
}
