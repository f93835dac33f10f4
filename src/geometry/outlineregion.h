#pragma once

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cstddef>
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

// Sets every region's area and sorts the list by area, smallest first; equal
// areas keep their order.
template<typename Source> void sortRegions(std::vector<OutlineRegion<Source>> &regions)
{
    for (OutlineRegion<Source> &region : regions)
        region.area = regionArea(region.path);
    std::stable_sort(regions.begin(), regions.end(),
                     [](const OutlineRegion<Source> &a, const OutlineRegion<Source> &b) {
                         return a.area < b.area;
                     });
}

// Nests a list sorted by ascending area into its containment tree: each region
// goes into the first larger region whose path contains it, that is its
// smallest container. Returns the outermost regions in ascending area; the
// input list is left empty.
template<typename Source>
std::vector<OutlineRegion<Source>> buildRegionTree(std::vector<OutlineRegion<Source>> &regions)
{
    // Regions are taken from the front; the ones after the taken one are the
    // remaining list, so the first container found is the smallest.
    std::vector<OutlineRegion<Source>> roots;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!std::move(regions[i]).insertIntoContainer(regions, i + 1))
            roots.push_back(std::move(regions[i]));
    }
    regions.clear();
    return roots;
}
