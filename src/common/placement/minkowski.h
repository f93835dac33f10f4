#pragma once

#include <clipper.hpp>

#include <vector>

namespace Orvix::Placement::Strip {

// Convex pieces whose union is the simple polygon (counter-clockwise, on the grid): a
// triangulation by ear clipping whose triangles are then merged while they stay convex. Empty
// when the outline is too degenerate to be cut that way.
std::vector<ClipperLib::Path> convexParts(const ClipperLib::Path &polygon);

// The Minkowski sum of two convex counter-clockwise polygons, exact on the grid.
ClipperLib::Path convexSum(const ClipperLib::Path &a, const ClipperLib::Path &b);

// The no-fit polygon of two simple outlines: every position of the moving outline's origin
// where it shares area with the fixed one placed at (0, 0), that is the sum of the fixed
// outline and the moving one turned half way round. Built from the sums of their convex parts,
// whose number grows with the reflex corners instead of with all corners.
ClipperLib::Paths noFitPolygon(const ClipperLib::Path &fixed, const ClipperLib::Path &moving);

// Corners of a counter-clockwise outline that turn right.
int reflexCorners(const ClipperLib::Path &polygon);
// About how long noFitPolygon takes, in milliseconds of processor time of a current desktop
// core, for outlines of these many corners and reflex corners: it grows with the convex parts
// of both and their corners (measured as the processor time of every pair of the public
// instances and of curved outlines of 50 to 90 corners; within a factor of two of each).
double estimatedNoFitMs(size_t corners, int reflex, size_t otherCorners, int otherReflex);

} // namespace Orvix::Placement::Strip
