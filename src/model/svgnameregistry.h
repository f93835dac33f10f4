#pragma once

#include <QHash>
#include <QString>

// Maps names to ids. Names compare exactly, code unit by code unit. Ids are
// plain ints: a file may bring tens of thousands of foreign attribute names,
// and an id must never wrap onto a name registered before.
class CSVGNameRegistry
{
public:
    CSVGNameRegistry() = default;

    // Maps name to id (replacing an earlier id of the same name); count becomes id + 1.
    void add(const QString &name, int id);
    // The name's id, or -1 when the name is unknown.
    int find(const QString &name) const;
    int count() const { return m_count; }

private:
    int m_count = 0;
    // Looked up for every attribute set or read: hashed, not ordered.
    QHash<QString, int> m_ids;
};
