#pragma once

#include <QPainterPath>
#include <QRectF>

#include <algorithm>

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

// The boxes of a region list on a grid, so that the regions that may contain
// a given one are found without a pass over the whole list. Boxes that span
// many cells (and boxes that are not finite) are kept apart and offered for
// every query.
class CSVGRegionBoxIndex
{
public:
    explicit CSVGRegionBoxIndex(const CSVGRegionList &regions);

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
