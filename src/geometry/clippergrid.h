#pragma once

#include <QPolygonF>

#include <clipper.hpp>

// Clipper's integer grid, shared by every offset and boolean operation on
// outlines: millimetres times Scale, truncated toward zero.
struct ClipperGrid
{
    // Integer units per millimetre: one unit is 0.1 µm.
    static constexpr double Scale = 10000.0;
    // Clipper refuses coordinates beyond its high range (2^62 - 1, about 4.6e18).
    static constexpr double Limit = 4.0e18;

    // Millimetres to integer units, truncated toward zero; false (and 0) for
    // a value that is not finite or lies outside the grid.
    static bool toUnits(double millimetres, ClipperLib::cInt &units);
    // The polygon on the grid, its points in reverse order when asked; empty
    // when a point does not fit.
    static ClipperLib::Path toPath(const QPolygonF &polygon, bool reverse = false);
    // A grid path back in millimetres, its first point repeated at the end;
    // empty for an empty path.
    static QPolygonF toClosedPolygon(const ClipperLib::Path &path);

    // The outline offset by delta millimetres (Clipper's offsetter, with the
    // miter limit and an arc tolerance in grid units). False, with solution
    // empty, when delta or the tolerance is not finite, a point does not fit
    // the grid or Clipper refuses the outline.
    static bool offset(const QPolygonF &outline, double delta, double miterLimit,
                       double arcTolerance, ClipperLib::JoinType joinType,
                       ClipperLib::EndType endType, ClipperLib::Paths &solution);
};
