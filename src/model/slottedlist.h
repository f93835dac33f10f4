#pragma once

#include <QList>

#include <algorithm>
#include <utility>

// A list of distinct pointers that commands change in runs at one place
// (deleting every piece, putting them back, dissolving groups one after
// another): each change and each look-up costs what lies between it and the
// one before, so such a run stays linear where a search and a shift of the
// whole list per change made it quadratic.
//
// - Finding a member: every member remembers the position it was last seen
//   at, in a field of its own (Slot). Positions below the watermark are known
//   to be exact; a change lowers the watermark to where it happened, and a
//   look-up renumbers forward from the watermark until it meets the member.
// - Changing the list: the free places of the last changes stay together in
//   one gap, which moves to the next change; reading the whole list closes it.
//
// A member is in at most one list per Slot field at a time; the field of an
// element in no list is stale and never trusted.
template<class T, int T::*Slot> class SlottedList
{
public:
    using const_iterator = typename QList<T *>::const_iterator;

    SlottedList() = default;

    // The members in order.
    const QList<T *> &items() const
    {
        closeGap();
        return m_raw;
    }
    operator const QList<T *> &() const { return items(); }
    const_iterator begin() const { return items().cbegin(); }
    const_iterator end() const { return items().cend(); }

    int size() const { return m_raw.size() - m_gapSize; }
    int count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    T *at(int index) const { return m_raw.at(rawIndex(index)); }
    T *constFirst() const { return at(0); }
    T *constLast() const { return at(size() - 1); }

    // The member's position; -1 when the item is none.
    int indexOf(const T *item) const
    {
        if (!item)
            return -1;
        const int slot = item->*Slot;
        if (slot >= 0 && slot < m_exact && at(slot) == item)
            return slot;
        // Not below the watermark: it stands above it, if anywhere.
        for (const int count = size(); m_exact < count;) {
            T *member = at(m_exact);
            member->*Slot = m_exact;
            if (member == item)
                return m_exact++;
            ++m_exact;
        }
        return -1;
    }

    void append(T *item)
    {
        const int index = size();
        // Behind the gap, wherever it is.
        m_raw.append(item);
        item->*Slot = index;
        if (m_exact == index)
            ++m_exact;
    }
    void insert(int index, T *item)
    {
        if (index == size()) {
            append(item);
            return;
        }
        if (index == 0 && m_gapSize == 0) {
            m_raw.prepend(item);
        } else {
            if (m_gapSize == 0)
                openGap(index);
            else
                moveGapTo(index);
            m_raw[m_gapAt] = item;
            ++m_gapAt;
            --m_gapSize;
        }
        item->*Slot = index;
        // What stood at index and after it moved up by one.
        if (m_exact >= index)
            m_exact = index + 1;
    }
    void removeAt(int index)
    {
        m_exact = std::min(m_exact, index);
        if (m_gapSize == 0) {
            m_gapAt = index;
            m_raw[index] = nullptr;
        } else if (index == m_gapAt - 1) {
            // Right in front of the gap.
            m_raw[--m_gapAt] = nullptr;
        } else {
            // Right behind the gap once it has moved there.
            moveGapTo(index);
            m_raw[m_gapAt + m_gapSize] = nullptr;
        }
        ++m_gapSize;
    }
    bool removeOne(const T *item)
    {
        const int index = indexOf(item);
        if (index < 0)
            return false;
        removeAt(index);
        return true;
    }
    // Room for that many members more without growing.
    void reserveMore(int count) { m_raw.reserve(m_raw.size() + count); }
    // Replaces every member.
    void assign(QList<T *> items)
    {
        m_raw = std::move(items);
        m_gapAt = 0;
        m_gapSize = 0;
        m_exact = 0;
    }
    QList<T *> takeAll()
    {
        QList<T *> taken = items();
        assign({});
        return taken;
    }
    void clear() { assign({}); }
    template<class Less> void stableSort(Less less)
    {
        closeGap();
        std::stable_sort(m_raw.begin(), m_raw.end(), less);
        m_exact = 0;
    }

private:
    int rawIndex(int index) const { return index < m_gapAt ? index : index + m_gapSize; }

    // Makes room for a run of insertions at index.
    void openGap(int index)
    {
        const int oldSize = m_raw.size();
        const int room = std::max(16, oldSize / 8);
        m_raw.reserve(oldSize + room);
        for (int i = 0; i < room; ++i)
            m_raw.append(nullptr);
        const auto data = m_raw.begin();
        std::move_backward(data + index, data + oldSize, data + oldSize + room);
        std::fill(data + index, data + index + room, nullptr);
        m_gapAt = index;
        m_gapSize = room;
    }
    // Moves the members between the gap and index across it, so that the gap
    // starts at index.
    void moveGapTo(int index)
    {
        const auto data = m_raw.begin();
        if (index < m_gapAt) {
            std::move_backward(data + index, data + m_gapAt, data + m_gapAt + m_gapSize);
            std::fill(data + index, data + std::min(m_gapAt, index + m_gapSize), nullptr);
        } else if (index > m_gapAt) {
            std::move(data + m_gapAt + m_gapSize, data + index + m_gapSize, data + m_gapAt);
            std::fill(data + std::max(index, m_gapAt + m_gapSize), data + index + m_gapSize,
                      nullptr);
        }
        m_gapAt = index;
    }
    void closeGap() const
    {
        if (m_gapSize == 0)
            return;
        m_raw.erase(m_raw.begin() + m_gapAt, m_raw.begin() + m_gapAt + m_gapSize);
        m_gapSize = 0;
    }

    // The members with the gap: m_gapSize free places from m_gapAt on.
    mutable QList<T *> m_raw;
    mutable int m_gapAt = 0;
    mutable int m_gapSize = 0;
    // Members below this position stand at their slot.
    mutable int m_exact = 0;
};
