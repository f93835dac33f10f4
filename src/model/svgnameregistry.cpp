/*
 * Keeps a hash from names to ids, its count following the id added last.
 */
#include "model/svgnameregistry.h"

void CSVGNameRegistry::add(const QString &name, int id)
{
    m_ids.insert(name, id);
    m_count = id + 1;
}

int CSVGNameRegistry::find(const QString &name) const
{
    const auto it = m_ids.constFind(name);
    return it == m_ids.constEnd() ? -1 : it.value();
}
