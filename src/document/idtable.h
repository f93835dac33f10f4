#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

// Element ids to a value, in one flat array with open addressing.
//
// Every element put back by an undo or redo, moved in by a paste or taken out
// registers or erases its id: a table of separately allocated nodes costs a
// bucket, a node and a free per id, scattered over the heap. Here an id costs
// its slot, next to the slots of its neighbours; a slot keeps the id's hash,
// so that other ids are passed over without reading their text. An erased
// slot is marked and reused; nothing is freed until the table is cleared.
template<typename Value> class CSVGIdTable
{
public:
    // The hash of an id, computed once for several tables.
    static uint hashOf(const QString &key)
    {
        const uint hash = qHash(key);
        // 0 and 1 mark empty and erased slots.
        return hash < FirstHash ? hash + FirstHash : hash;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The value of the id; null when it is absent.
    const Value *find(const QString &key) const { return find(key, hashOf(key)); }
    const Value *find(const QString &key, uint hash) const
    {
        const std::size_t at = slotOf(key, hash);
        return at == NotFound ? nullptr : &m_slots[at].value;
    }
    Value *find(const QString &key, uint hash)
    {
        const std::size_t at = slotOf(key, hash);
        return at == NotFound ? nullptr : &m_slots[at].value;
    }
    Value *find(const QString &key) { return find(key, hashOf(key)); }
    bool contains(const QString &key) const { return find(key) != nullptr; }

    // Sets the id's value; true when the id was not there before.
    bool insert(const QString &key, const Value &value) { return insert(key, hashOf(key), value); }
    bool insert(const QString &key, uint hash, const Value &value)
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
        m_slots[at] = Slot { hash, key, value };
        ++m_size;
        return true;
    }

    // Erases the id; false when it was absent.
    bool erase(const QString &key) { return eraseSlot(slotOf(key, hashOf(key))); }
    bool erase(const QString &key, uint hash) { return eraseSlot(slotOf(key, hash)); }
    // Erases the id only when its value is value.
    bool eraseIfValue(const QString &key, const Value &value)
    {
        const std::size_t at = slotOf(key, hashOf(key));
        return at != NotFound && m_slots[at].value == value && eraseSlot(at);
    }

    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_size = 0;
        m_used = 0;
        m_shift = 64;
    }

    // Room for that many ids without growing.
    void reserve(std::size_t count)
    {
        if (count * 4 > m_slots.size() * 3)
            rehash(count);
    }

    // Calls f(key, value) for every id, in no particular order.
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

    struct Slot
    {
        uint hash = Empty;
        QString key;
        Value value {};
    };

    std::size_t slotOf(const QString &key, uint hash) const
    {
        if (m_slots.empty())
            return NotFound;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = home(hash);; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.hash == Empty)
                return NotFound;
            if (slot.hash == hash && slot.key == key)
                return at;
        }
    }

    // The first slot to look at. Ids differ mostly in their last digits, and
    // a string hash keeps those in its low bits: the hash is spread over all
    // bits and the high ones taken.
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
        slot.key = QString();
        slot.value = Value {};
        --m_size;
        return true;
    }

    // A power of two with room for count ids at three quarters full; erased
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

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    // 64 minus the bits of the slot count.
    int m_shift = 64;
    // Slots that are not empty: live ids and erased marks, which lengthen searches.
    std::size_t m_used = 0;
};

// The ids that count as taken.
class CSVGIdSet
{
public:
    CSVGIdSet() = default;
    CSVGIdSet(std::initializer_list<QString> keys)
    {
        for (const QString &key : keys)
            insert(key);
    }

    std::size_t count(const QString &key) const { return m_table.contains(key) ? 1 : 0; }
    bool contains(const QString &key, uint hash) const { return m_table.find(key, hash); }
    bool insert(const QString &key) { return m_table.insert(key, true); }
    bool insert(const QString &key, uint hash) { return m_table.insert(key, hash, true); }
    void clear() { m_table.clear(); }
    void reserve(std::size_t count) { m_table.reserve(count); }
    std::size_t size() const { return m_table.size(); }
    bool empty() const { return m_table.empty(); }

    template<typename F> void forEach(F &&f) const
    {
        m_table.forEach([&f](const QString &key, bool) { f(key); });
    }

    bool operator==(const CSVGIdSet &other) const
    {
        if (size() != other.size())
            return false;
        bool same = true;
        m_table.forEach([&](const QString &key, bool) { same = same && other.count(key); });
        return same;
    }
    bool operator!=(const CSVGIdSet &other) const { return !(*this == other); }

private:
    CSVGIdTable<bool> m_table;
};
