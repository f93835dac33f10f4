#pragma once

#include "platform/prefetch.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Keys to values in one flat array with open addressing (linear probing).
//
// Per-piece commands on a large design set or drop thousands of entries at a
// time (ids registered again by an undo, pieces marked as selected): a table
// of separately allocated nodes costs a bucket, a node and a free per entry,
// scattered over the heap. Here an entry costs its slot, next to its
// neighbours'; a slot keeps its key's hash, so that other keys are passed
// over without comparing them. An erased slot is marked and reused.
//
// KeyHash gives a key's 32-bit hash (operator()) and compares two keys
// (static equal); the table spreads it over the slots by
// a multiply and takes the product's top bits, which depend on every bit of
// the hash (low or middle bits repeat for keys that differ only in a few
// places, such as ids' last digits or objects at a regular spacing).
template<typename Key, typename Value, typename KeyHash> class FlatHashTable
{
public:
    // The hash of a key as the table keeps it: computed once where one key
    // goes to several tables.
    static uint hashOf(const Key &key) { return fromKeyHash(KeyHash()(key)); }
    // The same from KeyHash's value, where it is kept beside the key.
    static uint fromKeyHash(uint hash)
    {
        // 0 and 1 mark empty and erased slots.
        return hash < FirstHash ? hash + FirstHash : hash;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The key's value; null when it is absent.
    const Value *find(const Key &key) const { return find(key, hashOf(key)); }
    const Value *find(const Key &key, uint hash) const
    {
        const std::size_t at = slotOf(key, hash);
        return at == NotFound ? nullptr : &m_slots[at].value;
    }
    Value *find(const Key &key, uint hash)
    {
        const std::size_t at = slotOf(key, hash);
        return at == NotFound ? nullptr : &m_slots[at].value;
    }
    Value *find(const Key &key) { return find(key, hashOf(key)); }
    bool contains(const Key &key) const { return find(key) != nullptr; }
    // Asks for the slot where a search for the hash begins (see Prefetch), a
    // few keys ahead of a walk that looks them up or erases them.
    void prefetch(uint hash) const
    {
        if (!m_slots.empty())
            Prefetch::write(&m_slots[home(hash)]);
    }

    // Sets the key's value; true when the key was not there before.
    bool insert(const Key &key, const Value &value) { return insert(key, hashOf(key), value); }
    bool insert(const Key &key, uint hash, const Value &value)
    {
        if (Value *present = find(key, hash)) {
            *present = value;
            return false;
        }
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            rehash(std::max<std::size_t>(m_size + 1, m_size * 2));
        std::size_t at = home(hash);
        while (m_slots[at].hash > Erased)
            at = (at + 1) & (m_slots.size() - 1);
        if (m_slots[at].hash == Empty)
            ++m_used;
        m_slots[at] = Slot { key, hash, value };
        ++m_size;
        return true;
    }

    // Erases the key; false when it was absent.
    bool erase(const Key &key) { return eraseSlot(slotOf(key, hashOf(key))); }
    bool erase(const Key &key, uint hash) { return eraseSlot(slotOf(key, hash)); }
    // Erases the key only when its value is value.
    bool eraseIfValue(const Key &key, const Value &value)
    {
        return eraseIfValue(key, hashOf(key), value);
    }
    bool eraseIfValue(const Key &key, uint hash, const Value &value)
    {
        const std::size_t at = slotOf(key, hash);
        return at != NotFound && m_slots[at].value == value && eraseSlot(at);
    }

    void clear()
    {
        // A table once grown for a whole design is let go rather than wiped
        // at every later clearing of a few entries.
        if (m_slots.size() > KeptSlots) {
            std::vector<Slot>().swap(m_slots);
            m_shift = 64;
        } else {
            std::fill(m_slots.begin(), m_slots.end(), Slot());
        }
        m_size = 0;
        m_used = 0;
    }

    // Room for that many keys without growing.
    void reserve(std::size_t count)
    {
        if (count * 4 > m_slots.size() * 3)
            rehash(count);
    }

    // Calls f(key, value) for every key, in no particular order.
    template<typename F> void forEach(F &&f) const
    {
        for (const Slot &slot : m_slots) {
            if (slot.hash > Erased)
                f(slot.key, slot.value);
        }
    }

private:
    static constexpr uint Empty = 0;
    static constexpr uint Erased = 1;
    static constexpr uint FirstHash = 2;
    static constexpr std::size_t NotFound = std::size_t(-1);
    static constexpr std::size_t KeptSlots = 1024;

    struct Slot
    {
        Key key {};
        uint hash = Empty;
        Value value {};
    };

    std::size_t slotOf(const Key &key, uint hash) const
    {
        if (m_slots.empty())
            return NotFound;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = home(hash);; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.hash == Empty)
                return NotFound;
            if (slot.hash == hash && KeyHash::equal(slot.key, key))
                return at;
        }
    }

    std::size_t home(uint hash) const
    {
        return std::size_t((quint64(hash) * Q_UINT64_C(0x9E3779B97F4A7C15)) >> m_shift);
    }

    bool eraseSlot(std::size_t at)
    {
        if (at == NotFound)
            return false;
        Slot &slot = m_slots[at];
        slot.hash = Erased;
        slot.key = Key {};
        slot.value = Value {};
        --m_size;
        return true;
    }

    // A power of two with room for count keys at three quarters full; erased
    // slots are dropped on the way.
    void rehash(std::size_t count)
    {
        std::size_t capacity = 8;
        while (capacity * 3 < count * 4)
            capacity *= 2;
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_used = 0;
        m_size = 0;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c /= 2)
            --m_shift;
        const std::size_t mask = capacity - 1;
        for (Slot &slot : old) {
            if (slot.hash <= Erased)
                continue;
            std::size_t at = home(slot.hash);
            while (m_slots[at].hash != Empty)
                at = (at + 1) & mask;
            m_slots[at] = std::move(slot);
            ++m_used;
            ++m_size;
        }
    }

    std::vector<Slot> m_slots; // a power of two long, or empty
    std::size_t m_size = 0;
    // 64 minus the bits of the slot count.
    int m_shift = 64;
    // Slots that are not empty: live keys and erased marks, which lengthen searches.
    std::size_t m_used = 0;
};
