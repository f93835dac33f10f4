#pragma once

#include <QMap>
#include <QString>

// Maps names to 16-bit ids. Names compare exactly, code unit by code unit.
class CSVGNameRegistry
{
public:
    CSVGNameRegistry() = default;

    // Maps name to id (replacing an earlier id of the same name); count becomes id + 1.
    void add(const QString &name, quint16 id);
    // The name's id, or -1 when the name is unknown.
    int find(const QString &name) const;
    quint16 count() const { return m_count; }

private:
    quint16 m_count = 0;
    QMap<QString, int> m_ids;
};
