#pragma once

#include <QPainterPath>

#include <cstddef>
#include <vector>

// One outline of a union: one closed subpath, running so that its signed area
// is not negative, and the index of the input outline it stands for.
struct UnitedOutline
{
    QPainterPath path;
    std::size_t from = 0;
};

// Unites the closed outlines (one subpath each) that overlap one another, so
// that a knife going round them cuts one piece and never through an overlap.
// The outlines form a containment tree: one inside another is its hole, one
// inside a hole an island. An outer outline that overlaps no other comes back
// unchanged with everything inside it (curves kept); outer outlines that
// overlap are united, with their holes and islands, on ClipperGrid (flattened
// to within tolerance millimetres, non-zero rule), and each resulting outline
// stands for the largest outer outline of the overlapping set. Outlines that
// only touch are not united. An outline Clipper cannot take (a point beyond
// the grid) is kept as it is.
std::vector<UnitedOutline> uniteOverlappingOutlines(const std::vector<QPainterPath> &outlines,
                                                    double tolerance);
