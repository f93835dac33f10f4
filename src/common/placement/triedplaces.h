#pragma once

#include <clipper.hpp>

#include <array>
#include <cstdint>

namespace Orvix::Placement::Strip {

// The places (x, y) a refinement of one piece in one turn has already weighed. Its best cost
// only falls, so a place once found no better, or left for a better one, stays no better, and
// the refinement comes back to such places often (a step back over a gain, a step clamped to
// the strip's edge again at every smaller step). A fixed table: it stops taking places when
// three quarters full and then answers that a place is new, which only costs a question.
class TriedPlaces
{
public:
    // Forgets every place.
    void clear();
    // False when (x, y) was added since the last clear; else adds it (when there is room).
    bool add(ClipperLib::cInt x, ClipperLib::cInt y);

private:
    static constexpr int kSlots = 256;
    static constexpr int kMostPlaces = kSlots * 3 / 4;
    struct Slot
    {
        ClipperLib::cInt x = 0;
        ClipperLib::cInt y = 0;
        std::uint32_t stamp = 0; // the slot holds a place while it equals m_stamp
    };
    std::array<Slot, kSlots> m_slots {};
    std::uint32_t m_stamp = 1;
    int m_count = 0;
};

} // namespace Orvix::Placement::Strip
