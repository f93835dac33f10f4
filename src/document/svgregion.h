#pragma once

#include <QPainterPath>

#include <cstddef>
#include <vector>

class CSVGElement;

// One outline from one subpath of a shape, in document coordinates, running so
// that its signed area is not negative (y pointing down). Regions are values:
// copying one copies its whole subtree.
struct CSVGRegion
{
    // The element the outline came from (not owned); may be null.
    CSVGElement *element = nullptr;
    // Exactly one subpath.
    QPainterPath path;
    // The flattened outline ends where it starts.
    bool closed = false;
    // Square millimetres; 0 until an operation that sorts regions sets it.
    double area = 0.0;
    // The regions directly inside this one, each with its own subtree.
    std::vector<CSVGRegion> children;

    // Appends this region (with its subtree) to the children of the first
    // region of list, from index `from` on, whose path contains this one's.
    // Answers false, and changes nothing, when no region contains it.
    bool insertIntoContainer(std::vector<CSVGRegion> &list, std::size_t from = 0) const &;
    // As above, moving this region into its container instead of copying it.
    bool insertIntoContainer(std::vector<CSVGRegion> &list, std::size_t from = 0) &&;

private:
    CSVGRegion *findContainer(std::vector<CSVGRegion> &list, std::size_t from) const;
};

using CSVGRegionList = std::vector<CSVGRegion>;
