#pragma once

#include "common/placement/bottomleft.h"

namespace Orvix::Placement::Strip {

// How long the no-fit polygons of every pair of the job's shapes and turns take, in
// milliseconds: a model of their cost (from the corners and reflex corners of each pair),
// summed over all pairs. Infinite beyond maxVariants shapes times turns, whose pairs are too
// many to keep.
double modelledNoFitMs(const Problem &problem, int maxVariants);

// The same measured on this machine: the model's sum scaled by how long a sample of the pairs
// really took here, against the model. The sample's polygons stay in the cache.
double measuredNoFitMs(const Problem &problem, NfpCache &cache, int maxVariants);

} // namespace Orvix::Placement::Strip
