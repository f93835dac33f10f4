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
};

} // namespace

double modelledNoFitMs(const Problem &problem, int maxVariants)
{
    std::vector<Shape> shapes;
    for (const ShapeType &type : problem.types)
        for (const Variant &variant : type.variants)
            shapes.push_back({ variant.path.size(), reflexCorners(variant.path) });
    if (shapes.size() > size_t(maxVariants))
        return std::numeric_limits<double>::infinity();
    double total = 0;
    for (const Shape &a : shapes)
        for (const Shape &b : shapes)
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
