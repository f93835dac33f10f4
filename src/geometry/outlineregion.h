#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

// Outline regions and their containment tree. A region remembers where its
// outline came from through an opaque Source pointer that geometry never
// follows, so the tree can be built for any caller.

// Half the shoelace sum over the polygon, each point against the one before
// it (the last before the first): positive when it runs clockwise on screen
// (y pointing down). Polygons of fewer than three points give 0.
double signedArea(const QPolygonF &polygon);
// The absolute area of a path's fill polygon.
double regionArea(const QPainterPath &path);
// A hash of the path's fill rule, element types and exact coordinates.
std::size_t outlineKey(const QPainterPath &path);
// Whether both paths have the same fill rule and the same elements at exactly
// the same coordinates (QPainterPath's own comparison is fuzzy).
bool sameOutline(const QPainterPath &a, const QPainterPath &b);

// One outline from one subpath of a shape, in document coordinates, running so
// that its signed area is not negative. Regions are values: copying one copies
// its whole subtree.
template<typename Source> struct OutlineRegion
{
    // Where the outline came from (not owned); may be null.
    Source *source = nullptr;
    // Exactly one subpath.
    QPainterPath path;
    // The flattened outline ends where it starts.
    bool closed = false;
    // Square millimetres; 0 until sortRegions sets it.
    double area = 0.0;
    // The regions directly inside this one, each with its own subtree.
    std::vector<OutlineRegion> children;

    OutlineRegion() = default;
    OutlineRegion(const OutlineRegion &) = default;
    OutlineRegion &operator=(const OutlineRegion &) = default;
    // Qt 5's painter path has no move constructor, so the one made for this
    // struct could throw, and a growing vector of regions copied every
    // subtree instead of moving it.
    OutlineRegion(OutlineRegion &&other) noexcept
        : source(other.source)
        , closed(other.closed)
        , area(other.area)
        , children(std::move(other.children))
    {
        path.swap(other.path);
    }
    OutlineRegion &operator=(OutlineRegion &&) noexcept = default;
    ~OutlineRegion() = default;

    // Appends this region (with its subtree) to the children of the first
    // region of list, from index `from` on, whose path contains this one's.
    // Answers false, and changes nothing, when no region contains it.
    bool insertIntoContainer(std::vector<OutlineRegion> &list, std::size_t from = 0) const &
    {
        OutlineRegion *container = findContainer(list, from);
        if (!container)
            return false;
        container->children.push_back(*this);
        return true;
    }
    // As above, moving this region into its container instead of copying it.
    bool insertIntoContainer(std::vector<OutlineRegion> &list, std::size_t from = 0) &&
    {
        OutlineRegion *container = findContainer(list, from);
        if (!container)
            return false;
        container->children.push_back(std::move(*this));
        return true;
    }

private:
    OutlineRegion *findContainer(std::vector<OutlineRegion> &list, std::size_t from) const
    {
        for (std::size_t i = from; i < list.size(); ++i) {
            if (&list[i] != this && list[i].path.contains(path))
                return &list[i];
        }
        return nullptr;
    }
};

// Sorts a list whose areas are set (regionArea of each path) by area, smallest
// first; equal areas keep their order.
template<typename Source> void sortMeasuredRegions(std::vector<OutlineRegion<Source>> &regions)
{
    std::stable_sort(regions.begin(), regions.end(),
                     [](const OutlineRegion<Source> &a, const OutlineRegion<Source> &b) {
                         return a.area < b.area;
                     });
}

// Sets every region's area and sorts the list by area, smallest first; equal
// areas keep their order.
template<typename Source> void sortRegions(std::vector<OutlineRegion<Source>> &regions)
{
    for (OutlineRegion<Source> &region : regions)
        region.area = regionArea(region.path);
    sortMeasuredRegions(regions);
}

// The boxes of a region list on a grid, so that the regions that may contain
// a given one are found without a pass over the whole list. Boxes that span
// many cells (and boxes that are not finite) are kept apart and offered for
// every query.
class RegionBoxIndex
{
public:
    // The boxes in list order (bounding rectangles of the outlines).
    explicit RegionBoxIndex(std::vector<QRectF> boxes);

    // Calls test with every index after `after`, in ascending order, whose box
    // may hold the box of region `inner`, until test answers true; returns
    // that index, or -1 when none did.
    template<class Test> long firstContainer(std::size_t inner, std::size_t after, Test test) const
    {
        const std::vector<std::size_t> &cell = candidatesOf(inner);
        auto a = std::upper_bound(cell.begin(), cell.end(), after);
        auto b = std::upper_bound(m_wide.begin(), m_wide.end(), after);
        while (a != cell.end() || b != m_wide.end()) {
            const bool takeA = b == m_wide.end() || (a != cell.end() && *a < *b);
            const std::size_t index = takeA ? *a++ : *b++;
            if (mayContain(index, inner) && test(index))
                return static_cast<long>(index);
        }
        return -1;
    }

private:
    const std::vector<std::size_t> &candidatesOf(std::size_t inner) const;
    bool mayContain(std::size_t outer, std::size_t inner) const;

    std::vector<QRectF> m_boxes;
    QRectF m_extent;
    int m_columns = 1;
    int m_rows = 1;
    std::vector<std::vector<std::size_t>> m_cells;
    std::vector<std::size_t> m_wide;
    // Every index, for a region whose box is not finite.
    std::vector<std::size_t> m_all;
};

// Runs body(i) for every i below count, in any order, possibly several at
// once; the caller's threads (geometry keeps none of its own).
using RegionLoop = std::function<void(int count, const std::function<void(int)> &body)>;

inline void eachRegionInTurn(int count, const std::function<void(int)> &body)
{
    for (int i = 0; i < count; ++i)
        body(i);
}

// Nests a list sorted by ascending area into its containment tree: each region
// goes into the first larger region whose path contains it, that is its
// smallest container. Returns the outermost regions in ascending area; the
// input list is left empty. The searches for the containers run through loop.
template<typename Source>
std::vector<OutlineRegion<Source>> buildRegionTree(std::vector<OutlineRegion<Source>> &regions,
                                                   const RegionLoop &loop = eachRegionInTurn)
{
    // Regions are taken from the front; the ones after the taken one are the
    // remaining list, so the first container found is the smallest. The boxes
    // come first: only a region whose box holds the other's can contain it,
    // and the index offers just those, in list order.
    //
    // A path never contains an identical one, so a stack of identical outlines
    // would have each try all those after it. An outline identical to an
    // earlier one takes that one's answer when it still lies ahead: every
    // region between the two was tried for the earlier one and refused.
    //
    // Measuring a path fills caches in the data it shares with its copies:
    // each region's path gets data of its own first, so that the regions can
    // be measured at once and the searches below only read.
    const std::size_t count = regions.size();
    std::vector<QRectF> boxes(count);
    std::vector<std::size_t> keys(count);
    loop(static_cast<int>(count), [&](int k) {
        const std::size_t i = static_cast<std::size_t>(k);
        QPainterPath &path = regions[i].path;
        if (path.elementCount() > 0) {
            const QPainterPath::Element first = path.elementAt(0);
            path.setElementPositionAt(0, first.x, first.y);
        }
        boxes[i] = path.boundingRect();
        path.controlPointRect();
        keys[i] = outlineKey(path);
    });
    const RegionBoxIndex index(std::move(boxes));
    std::vector<QPainterPath> paths;
    paths.reserve(count);
    for (const OutlineRegion<Source> &region : regions)
        paths.push_back(region.path);
    const auto search = [&](std::size_t i) {
        return index.firstContainer(i, i,
                                    [&](std::size_t j) { return paths[j].contains(paths[i]); });
    };
    // The earlier identical outline of each, -1 for none.
    std::vector<long> twins(count, -1);
    std::unordered_map<std::size_t, std::size_t> lastWithKey;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [previous, isNewKey] = lastWithKey.try_emplace(keys[i], i);
        if (isNewKey)
            continue;
        if (sameOutline(paths[previous->second], paths[i]))
            twins[i] = static_cast<long>(previous->second);
        previous->second = i;
    }
    std::vector<long> containers(regions.size(), -1);
    loop(static_cast<int>(regions.size()), [&](int k) {
        const std::size_t i = static_cast<std::size_t>(k);
        if (twins[i] < 0)
            containers[i] = search(i);
    });
    std::vector<OutlineRegion<Source>> roots;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (twins[i] >= 0) {
            const long twinContainer = containers[static_cast<std::size_t>(twins[i])];
            containers[i] = twinContainer < 0 || static_cast<std::size_t>(twinContainer) > i
                ? twinContainer
                : search(i);
        }
        const long container = containers[i];
        if (container >= 0)
            regions[static_cast<std::size_t>(container)].children.push_back(std::move(regions[i]));
        else
            roots.push_back(std::move(regions[i]));
    }
    regions.clear();
    return roots;
}
