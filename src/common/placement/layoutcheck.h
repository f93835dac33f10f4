#pragma once

#include "common/placement/placementpolygon.h"

#include <clipper.hpp>

#include <QString>

#include <map>
#include <vector>

namespace Orvix::Placement {

// An independent check of a layout on the 1e-4 mm grid: every placed outline of every piece inside
// the strip 0 <= y <= width, x >= 0, and no two of different pieces sharing area. Clipper rounds
// crossing points to the grid, so an intersection counts as an overlap only above one grid step
// times the shorter perimeter.
struct LayoutReport
{
    int placed = 0;
    int missing = 0; // pieces without a matrix
    int outside = 0;
    int overlaps = 0;
    double worstOverlapMm2 = 0; // largest intersection found, counted or not
    double lengthMm = 0; // largest right edge
    double pieceAreaMm2 = 0; // sum of the placed outlines' areas
    QString firstProblem;

    bool ok() const { return missing == 0 && outside == 0 && overlaps == 0; }
};

LayoutReport checkLayout(const std::vector<const PlacementCompositePolygon *> &pieces,
                         const std::map<int, Matrix4x4> &placement, double sheetWidthMm);

// Placed outlines on the grid that share area beyond rounding, by the rule above.
struct OverlapFinding
{
    int overlaps = 0;
    double worstArea = 0; // largest intersection found, counted or not (grid steps squared)
    int firstA = -1; // ids of the first pair counted and their common area
    int firstB = -1;
    double firstArea = 0;
};
// Outlines of one piece share its id and are never checked against each other.
struct GridOutline
{
    int id = 0;
    ClipperLib::Path path;
};
// With firstOnly the search ends at the first pair counted.
OverlapFinding findOverlaps(const std::vector<GridOutline> &outlines, bool firstOnly = false);

} // namespace Orvix::Placement
