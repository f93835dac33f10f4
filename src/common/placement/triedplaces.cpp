#include "common/placement/triedplaces.h"

namespace Orvix::Placement::Strip {

void TriedPlaces::clear()
{
    m_count = 0;
    if (++m_stamp == 0) {
        // After 2^32 clears the stamps would come round again: empty the slots for real.
        m_slots.fill(Slot());
        m_stamp = 1;
    }
}

bool TriedPlaces::add(ClipperLib::cInt x, ClipperLib::cInt y)
{
    static_assert(kSlots == 256, "the slot is the key's top byte");
    const std::uint64_t key
        = std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full;
    for (unsigned i = unsigned(key >> 56);; i = (i + 1) % kSlots) {
        Slot &slot = m_slots[i];
        if (slot.stamp != m_stamp) {
            if (m_count >= kMostPlaces)
                return true;
            slot = { x, y, m_stamp };
            ++m_count;
            return true;
        }
        if (slot.x == x && slot.y == y)
            return false;
    }
}

} // namespace Orvix::Placement::Strip
