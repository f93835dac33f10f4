#pragma once

#include "document/flathashtable.h"

#include <cstddef>
#include <cstdint>

// A map from an object's address to a position. Marking or unmarking every
// piece of a large design sets or drops thousands of entries: here without an
// allocation, a free or a pointer to follow for each.
class AddressIndex
{
public:
    // The position stored for the address, or -1.
    int value(const void *key) const
    {
        const int *position = m_table.find(key);
        return position ? *position : -1;
    }

    bool contains(const void *key) const { return m_table.contains(key); }
    // Asks for the address's slot ahead of a look-up (see Prefetch).
    void prefetch(const void *key) const { m_table.prefetch(Table::hashOf(key)); }

    // Stores the position for the address, replacing what it had.
    void insert(const void *key, int position) { m_table.insert(key, position); }

    // Room for that many addresses without growing.
    void reserve(std::size_t count) { m_table.reserve(count); }

    // Drops the address; false when it had no entry.
    bool remove(const void *key) { return m_table.erase(key); }

    void clear() { m_table.clear(); }

    std::size_t size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.empty(); }

private:
    struct AddressHash
    {
        uint operator()(const void *key) const
        {
            // Objects lie at least 8 bytes apart: the low bits carry nothing.
            const std::uint64_t bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) >> 3;
            return uint(bits ^ (bits >> 32));
        }
        static bool equal(const void *a, const void *b) { return a == b; }
    };

    using Table = FlatHashTable<const void *, int, AddressHash>;
    Table m_table;
};
