#include "common/placement/searchcost.h"

#include "common/placement/minkowski.h"

#include <limits>
#include <vector>

namespace Orvix::Placement::Strip {

namespace {

// The first layout is a bottom-left fill when all no-fit polygons take at most this long
// together, and the overlap search runs when they take at most this long: it computes them as
// pairs of turned shapes come near each other, so it gets going long before all of them are
// known (ten distinct curved pieces of 120 points, about 70 s in all, search well). Beyond this
// many variants (shapes times turns) the overlap search never runs.
constexpr double kBottomLeftNoFitMs = 4000;
constexpr double kSearchNoFitMs = 120000;
constexpr int kOverlapSearchVariants = 600;

struct Shape
{
    size_t corners;
    int reflex;
    bool fixed; // an obstacle's: it never moves, so never needs one against another obstacle
};

} // namespace

double modelledNoFitMs(const Problem &problem, int maxVariants)
{
    std::vector<bool> fixedType(problem.types.size(), true);
    for (const StripPiece &piece : problem.pieces)
        if (!piece.fixed)
            fixedType[size_t(piece.type)] = false;
    std::vector<Shape> shapes;
    for (size_t t = 0; t < problem.types.size(); ++t)
        for (const Variant &variant : problem.types[t].variants)
            shapes.push_back({ variant.path.size(), reflexCorners(variant.path), fixedType[t] });
    if (shapes.size() > size_t(maxVariants))
        return std::numeric_limits<double>::infinity();
    double total = 0;
    for (const Shape &a : shapes)
        for (const Shape &b : shapes)
            if (!b.fixed)
                total += estimatedNoFitMs(a.corners, a.reflex, b.corners, b.reflex);
    return total;
}

SearchPlan planFor(const Problem &problem)
{
    const double noFitMs = modelledNoFitMs(problem, kOverlapSearchVariants);
    SearchPlan plan;
    plan.bottomLeftFirst = noFitMs <= kBottomLeftNoFitMs;
    plan.overlapSearch = noFitMs <= kSearchNoFitMs;
    return plan;
}

} // namespace Orvix::Placement::Strip
