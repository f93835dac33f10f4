#pragma once

#include <QString>
#include <QVector>

#include <algorithm>
#include <utility>

// Attribute values by attribute id, in id order, side by side in one array.
//
// An element holds a handful of attributes, and per-piece commands (undo and
// redo of a move, a paste's renewal, saving) read or write one of them for
// thousands of elements: a tree of separately allocated nodes costs a few
// scattered cache lines per lookup, an array one or two. Copies share the
// array until one of them writes, as frozen copies of an element rely on.
class CSVGAttributeValues
{
public:
    struct Entry
    {
        int key;
        // Whether value holds a "#", as every reference to another element
        // does ("url(#id)", an href's "#id"): the searches for references
        // pass over the other values, a path's outline above all, without
        // reading their text. Kept in the padding beside the key.
        bool holdsHash;
        QString value;
    };

    template<typename EntryPointer, typename Value> class Iterator
    {
    public:
        Iterator() = default;
        explicit Iterator(EntryPointer entry)
            : m_entry(entry)
        {
        }
        int key() const { return m_entry->key; }
        Value &value() const { return m_entry->value; }
        Value &operator*() const { return m_entry->value; }
        // value().contains('#'), without reading the value.
        bool holdsHash() const { return m_entry->holdsHash; }
        Iterator &operator++()
        {
            ++m_entry;
            return *this;
        }
        bool operator==(const Iterator &other) const { return m_entry == other.m_entry; }
        bool operator!=(const Iterator &other) const { return m_entry != other.m_entry; }

    private:
        EntryPointer m_entry = nullptr;
    };
    using const_iterator = Iterator<const Entry *, const QString>;

    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(int key) const { return constFind(key) != cend(); }

    // The stored value; empty text when the key is absent.
    QString value(int key) const
    {
        const const_iterator it = constFind(key);
        return it == cend() ? QString() : it.value();
    }

    void insert(int key, const QString &value)
    {
        const auto at = lowerBound(key);
        const int index = int(at - m_entries.cbegin());
        if (at != m_entries.cend() && at->key == key) {
            // Unchanged text writes nothing, so a shared array stays shared.
            if (at->value.constData() == value.constData() && at->value.size() == value.size())
                return;
            Entry &entry = m_entries[index];
            entry.value = value;
            entry.holdsHash = value.contains(QLatin1Char('#'));
        } else {
            m_entries.insert(index, Entry { key, value.contains(QLatin1Char('#')), value });
        }
    }

    // Inserts every value of values as insert() would, one after another,
    // into one array made at once.
    void insertAll(const CSVGAttributeValues &values)
    {
        if (values.isEmpty())
            return;
        if (m_entries.isEmpty()) {
            m_entries = values.m_entries;
            return;
        }
        QVector<Entry> merged;
        merged.reserve(m_entries.size() + values.m_entries.size());
        auto own = m_entries.cbegin();
        auto added = values.m_entries.cbegin();
        while (own != m_entries.cend() || added != values.m_entries.cend()) {
            if (added == values.m_entries.cend()
                || (own != m_entries.cend() && own->key < added->key)) {
                merged.append(*own++);
                continue;
            }
            if (own != m_entries.cend() && own->key == added->key)
                ++own;
            merged.append(*added++);
        }
        m_entries = std::move(merged);
    }

    // Room for more entries, so that inserting them makes no larger array
    // and frees no smaller one.
    void reserveMore(int more)
    {
        if (more > 0)
            m_entries.reserve(m_entries.size() + more);
    }

    void remove(int key)
    {
        const auto at = lowerBound(key);
        if (at != m_entries.cend() && at->key == key)
            m_entries.remove(int(at - m_entries.cbegin()));
    }

    void clear() { m_entries.clear(); }

    const_iterator constFind(int key) const
    {
        const auto at = lowerBound(key);
        return at != m_entries.cend() && at->key == key ? const_iterator(at) : cend();
    }
    const_iterator find(int key) const { return constFind(key); }

    // Read-only: every write goes through insert(), which keeps holdsHash.
    const_iterator cbegin() const { return const_iterator(m_entries.constData()); }
    const_iterator cend() const { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }

    bool operator==(const CSVGAttributeValues &other) const
    {
        if (m_entries.size() != other.m_entries.size())
            return false;
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).key != other.m_entries.at(i).key
                || m_entries.at(i).value != other.m_entries.at(i).value)
                return false;
        }
        return true;
    }
    bool operator!=(const CSVGAttributeValues &other) const { return !(*this == other); }

private:
    QVector<Entry>::const_iterator lowerBound(int key) const
    {
        return std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                [](const Entry &entry, int wanted) { return entry.key < wanted; });
    }

    QVector<Entry> m_entries;
};
