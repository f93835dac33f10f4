#pragma once

#include "document/flathashtable.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <initializer_list>

// Element ids to a value. Every element put back by an undo or redo, moved
// in by a paste or taken out registers or erases its id.
struct CSVGIdHash
{
    uint operator()(const QString &id) const { return qHash(id); }
    // An element's id and the key registered from it share their text:
    // compared as pointers first, the text is not read.
    static bool equal(const QString &a, const QString &b) { return a.isSharedWith(b) || a == b; }
};
template<typename Value> using CSVGIdTable = FlatHashTable<QString, Value, CSVGIdHash>;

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
    void prefetch(uint hash) const { m_table.prefetch(hash); }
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
