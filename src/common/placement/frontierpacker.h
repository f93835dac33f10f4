#pragma once

#include "common/placement/bottomleft.h"

#include <atomic>
#include <vector>

namespace Orvix::Placement::Strip {

// A first layout in one pass, without no-fit polygons, for jobs of many different shapes. The
// film is cut into bands along its length; every piece is described per band by the span its
// outline covers there, and each band remembers how far along the film it is filled. A piece
// goes to the band offset and turn that end it furthest left, right behind what its bands
// already hold. Pieces only touch: within a band their spans follow each other, and pieces in
// different bands are apart anyway. Gaps left behind a band's end are not filled again.
class FrontierPacker
{
public:
    explicit FrontierPacker(const Problem &problem);

    // Places the pieces in order; with chooseTurns each takes the allowed turn that ends it
    // furthest left, else the turn of variants. False when stop was raised first.
    bool pack(const std::vector<int> &order, const std::vector<int> &variants, bool chooseTurns,
              Layout &out, const std::atomic<bool> &stop);

    cInt bandHeight() const { return m_band; }

private:
    // The span of one variant's outline within each band it covers, relative to its box.
    struct Profile
    {
        std::vector<cInt> left;
        std::vector<cInt> right;
    };

    // The leftmost x and the band where the variant can go, behind m_filled.
    void bestSpot(const Profile &profile, cInt height, cInt &x, int &band) const;

    const Problem &m_problem;
    cInt m_band = 1;
    int m_bandCount = 0;
    std::vector<std::vector<Profile>> m_profiles; // per type and variant
    std::vector<cInt> m_filled; // per band: how far along the film it is filled
};

} // namespace Orvix::Placement::Strip
