#include "common/placement/searchcost.h"

#include "common/placement/minkowski.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace Orvix::Placement::Strip {

namespace {
// Pairs timed, spread evenly over all pairs, and the time after which no further one starts.
constexpr size_t kSamplePairs = 24;
constexpr double kSampleBudgetMs = 150;

struct Shape
{
    int type;
    int variant;
    size_t corners;
    int reflex;
};

std::vector<Shape> shapesOf(const Problem &problem)
{
    std::vector<Shape> shapes;
    for (size_t t = 0; t < problem.types.size(); ++t) {
        const auto &variants = problem.types[t].variants;
        for (size_t v = 0; v < variants.size(); ++v)
            shapes.push_back(
                { int(t), int(v), variants[v].path.size(), reflexCorners(variants[v].path) });
    }
    return shapes;
}

double modelled(const Shape &a, const Shape &b)
{
    return estimatedNoFitMs(a.corners, a.reflex, b.corners, b.reflex);
}

double sumOverPairs(const std::vector<Shape> &shapes)
{
    double total = 0;
    for (const Shape &a : shapes)
        for (const Shape &b : shapes)
            total += modelled(a, b);
    return total;
}
} // namespace

double modelledNoFitMs(const Problem &problem, int maxVariants)
{
    const std::vector<Shape> shapes = shapesOf(problem);
    if (shapes.size() > size_t(maxVariants))
        return std::numeric_limits<double>::infinity();
    return sumOverPairs(shapes);
}

double measuredNoFitMs(const Problem &problem, NfpCache &cache, int maxVariants)
{
    const std::vector<Shape> shapes = shapesOf(problem);
    if (shapes.empty())
        return 0;
    if (shapes.size() > size_t(maxVariants))
        return std::numeric_limits<double>::infinity();
    // Each sample's time against its model; their median, so that a sample the system held up
    // does not count.
    const size_t n = shapes.size();
    const size_t pairs = n * n;
    const size_t samples = std::min(pairs, kSamplePairs);
    std::vector<double> ratios;
    double spentMs = 0;
    for (size_t k = 0; k < samples && (k == 0 || spentMs < kSampleBudgetMs); ++k) {
        const size_t pair = (2 * k + 1) * pairs / (2 * samples);
        const Shape &fixed = shapes[pair / n];
        const Shape &moving = shapes[pair % n];
        const auto begin = std::chrono::steady_clock::now();
        cache.get(fixed.type, fixed.variant, moving.type, moving.variant);
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                  .count();
        spentMs += ms;
        ratios.push_back(ms / modelled(fixed, moving));
    }
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2),
                     ratios.end());
    return sumOverPairs(shapes) * ratios[ratios.size() / 2];
}

} // namespace Orvix::Placement::Strip
