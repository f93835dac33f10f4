#include "model/svgsetasidevalues.h"

#include <QRandomGenerator>

CSVGSetAsideValues::CSVGSetAsideValues()
{
    // Letters and digits only: read back as they stand, and naming no
    // element (a reference starts with "#").
    const quint64 key = QRandomGenerator::global()->generate64();
    m_prefix = QStringLiteral("set-aside-%1-").arg(key, 16, 16, QLatin1Char('0'));
}

QString CSVGSetAsideValues::setAside(const QString &value)
{
    m_values.push_back(value);
    return m_prefix + QString::number(m_values.size() - 1);
}

const QString *CSVGSetAsideValues::original(const QString &text) const
{
    if (m_values.empty() || text.size() <= m_prefix.size() || !text.startsWith(m_prefix))
        return nullptr;
    bool ok = false;
    const qulonglong index = QStringView(text).mid(m_prefix.size()).toULongLong(&ok);
    return ok && index < m_values.size() ? &m_values[index] : nullptr;
}
