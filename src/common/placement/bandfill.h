#pragma once

#include "common/placement/bottomleft.h"

#include <atomic>
#include <vector>

namespace Orvix::Placement::Strip {

// A layout in one pass without no-fit polygons, for jobs of many different shapes. The film is
// cut into bands along its length; every piece is described per band by the span its outline
// covers there, and each band keeps the spans already taken. A piece goes to the band offset
// and turn that end it furthest left, at the least x where each of its spans fits a gap of its
// band, so it also fills holes left by earlier pieces. Pieces only touch: within a band their
// spans follow each other, and pieces in different bands are apart anyway.
class BandFill
{
public:
    explicit BandFill(const Problem &problem);

    // Places the pieces in order; with chooseTurns each takes the allowed turn that ends it
    // furthest left, else the turn of variants. False when stop was raised first.
    bool pack(const std::vector<int> &order, const std::vector<int> &variants, bool chooseTurns,
              Layout &out, const std::atomic<bool> &stop);

private:
    // The span of one variant's outline within each band it covers, relative to its box;
    // left > right for a band it does not reach.
    struct Profile
    {
        std::vector<cInt> left;
        std::vector<cInt> right;
    };
    struct Span
    {
        cInt from;
        cInt to;
    };

    // The spans of an outline whose lowest point may lie above 0, up to height.
    Profile profileOf(const Path &path, cInt height) const;
    // Marks the film under every obstacle as taken.
    void takeObstacles();
    // The least x where the variant fits with its first band at start, or at least bound.
    cInt leastX(const Profile &profile, int start, cInt bound) const;
    void take(const Profile &profile, int start, cInt x);

    const Problem &m_problem;
    cInt m_band = 1;
    int m_bandCount = 0;
    std::vector<std::vector<Profile>> m_profiles; // per type and variant
    std::vector<std::vector<Span>> m_taken; // per band: the spans taken, in order, apart
};

} // namespace Orvix::Placement::Strip
