#pragma once

#include "common/placement/bottomleft.h"

namespace Orvix::Placement::Strip {

// How long the no-fit polygons of every pair of the job's shapes and turns take, in
// milliseconds: a model of their cost (from the corners and reflex corners of each pair),
// summed over all pairs. Infinite beyond maxVariants shapes times turns, whose pairs are too
// many to keep.
double modelledNoFitMs(const Problem &problem, int maxVariants);

// How a search goes about a job. It follows from the job alone, through the model above, never
// from timings: the same design and settings take the same course on a quiet machine and on a
// busy one, and whatever time the search is given.
struct SearchPlan
{
    // The first layout: a bottom-left fill on no-fit polygons, else a band fill that needs none.
    bool bottomLeftFirst = false;
    // Then the overlap search on no-fit polygons, else band fills of changed orders.
    bool overlapSearch = false;

    bool operator==(const SearchPlan &other) const
    {
        return bottomLeftFirst == other.bottomLeftFirst && overlapSearch == other.overlapSearch;
    }
};

SearchPlan planFor(const Problem &problem);

} // namespace Orvix::Placement::Strip
