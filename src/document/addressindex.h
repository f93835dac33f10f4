#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A map from an object's address to a position, held in one array (open
// addressing, linear probing). Marking or unmarking every piece of a large
// design sets or drops thousands of entries: here without an allocation, a
// free or a pointer to follow for each.
class AddressIndex
{
public:
    // The position stored for the address, or -1.
    int value(const void *key) const
    {
        const std::size_t at = find(key);
        return at == NotFound ? -1 : m_slots[at].position;
    }

    bool contains(const void *key) const { return find(key) != NotFound; }

    // Stores the position for the address, replacing what it had.
    void insert(const void *key, int position)
    {
        const std::size_t at = find(key);
        if (at != NotFound) {
            m_slots[at].position = position;
            return;
        }
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            rehash();
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = start(key);
        // The address is absent: the first free or dropped slot takes it.
        while (m_slots[i].key != nullptr && m_slots[i].key != dropped())
            i = (i + 1) & mask;
        if (m_slots[i].key == nullptr)
            ++m_used;
        m_slots[i] = { key, position };
        ++m_live;
    }

    // Drops the address; false when it had no entry.
    bool remove(const void *key)
    {
        const std::size_t at = find(key);
        if (at == NotFound)
            return false;
        m_slots[at].key = dropped();
        --m_live;
        return true;
    }

    void clear()
    {
        // A table once grown for a whole design is let go rather than wiped
        // at every later clearing of a small selection.
        if (m_slots.size() > KeptSlots) {
            std::vector<Slot>().swap(m_slots);
        } else {
            for (Slot &slot : m_slots)
                slot = Slot();
        }
        m_live = 0;
        m_used = 0;
    }

    std::size_t size() const { return m_live; }
    bool isEmpty() const { return m_live == 0; }

private:
    struct Slot
    {
        const void *key = nullptr;
        int position = -1;
    };
    static constexpr std::size_t NotFound = ~std::size_t(0);
    static constexpr std::size_t KeptSlots = 1024;

    // Marks a slot whose entry was dropped: searches go on past it.
    static const void *dropped() { return reinterpret_cast<const void *>(std::uintptr_t(1)); }

    std::size_t start(const void *key) const
    {
        // Objects lie at least 8 bytes apart: the low bits carry nothing.
        // The top bits of the product depend on every bit of the address;
        // middle bits repeat for objects laid out at a regular stride, which
        // then pile up in long runs of slots.
        const std::uint64_t bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) >> 3;
        return std::size_t((bits * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::size_t find(const void *key) const
    {
        if (m_slots.empty() || key == nullptr || key == dropped())
            return NotFound;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = start(key);; i = (i + 1) & mask) {
            if (m_slots[i].key == key)
                return i;
            if (m_slots[i].key == nullptr)
                return NotFound;
        }
    }

    // Room for the live entries and as many again; dropped slots go.
    void rehash()
    {
        std::size_t capacity = 16;
        while (capacity < (m_live + 1) * 2)
            capacity *= 2;
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c /= 2)
            --m_shift;
        m_live = 0;
        m_used = 0;
        const std::size_t mask = capacity - 1;
        for (const Slot &slot : old) {
            if (slot.key == nullptr || slot.key == dropped())
                continue;
            std::size_t i = start(slot.key);
            while (m_slots[i].key != nullptr)
                i = (i + 1) & mask;
            m_slots[i] = slot;
            ++m_live;
            ++m_used;
        }
    }

    std::vector<Slot> m_slots; // a power of two long, or empty
    std::size_t m_live = 0; // entries
    std::size_t m_used = 0; // entries and dropped slots
    int m_shift = 64; // 64 minus the bits of the slot count
};
