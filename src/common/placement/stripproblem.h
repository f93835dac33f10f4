#pragma once

#include "common/placement/placementengine.h"

#include <clipper.hpp>

#include <vector>

namespace Orvix::Placement::Strip {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Millimetres to the integer grid (1e-4 mm), as the rest of the system uses with Clipper.
constexpr double kScale = 10000.0;

// One shape at one allowed turn, moved so that its box starts at (0, 0).
struct Variant
{
    Path path;
    cInt width = 0;
    cInt height = 0;
    // Corner that was subtracted: placing the variant at (x, y) moves the turned outline by
    // (x - originX, y - originY).
    cInt originX = 0;
    cInt originY = 0;
    int quarterTurns = 0;
};

// Pieces with the same outline and the same turns share one type, and so their no-fit polygons.
struct ShapeType
{
    std::vector<Variant> variants; // only turns that fit the sheet width, in the order given
};

struct StripPiece
{
    int id = 0;
    int type = 0;
    double area = 0; // as handed over, for the efficiency
    double sortArea = 0; // of the outline, for the first order
    // An obstacle: a part of the film already taken, which stays where it is (at x, y, in its
    // only variant) and which no layout moves.
    bool fixed = false;
    cInt x = 0;
    cInt y = 0;
};

struct Problem
{
    cInt width = 0;
    double widthMm = 0;
    cInt window = 1; // length of the slices of film searched for a free position
    std::vector<ShapeType> types;
    // The pieces to place, then the obstacles (fixed), which every layout holds at their places
    // before any piece: pieces[movable] is the first obstacle.
    std::vector<StripPiece> pieces;
    int movable = 0;
    double totalArea = 0; // of the pieces to place

    // False when a piece fits the width in none of its allowed turns.
    bool build(const PlacementJob &job);
    // Adds the parts of the outlines (millimetres) that lie on the film as obstacles.
    void addObstacles(const std::vector<QPolygonF> &obstacles);
    bool isFixed(int piece) const { return piece >= movable; }
};

// Exact clean-up on the grid: duplicate points, collinear points and spikes removed.
Path cleanPath(const Path &path);
Path toGrid(const QPolygonF &polygon);
// Turns a path by quarter turns counter-clockwise about the origin (exact on the grid).
Path turnPath(const Path &path, int quarterTurns);
// A path with fewer points that contains the given one, at most 0.75 mm outside it (for
// outlines with more than 40 points); the input when nothing simpler is found.
Path simplifyOutward(const Path &path);

} // namespace Orvix::Placement::Strip
