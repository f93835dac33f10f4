#include "model/svgattributemap.h"

#include "model/svgconfig.h"

#include <utility>

int CSVGAttributeMap::idKey()
{
    static const int key = CSVGConfig::attributeId(QStringLiteral("id"));
    return key;
}

int CSVGAttributeMap::tearLineKey()
{
    static const int key = CSVGConfig::attributeId(QStringLiteral("tear_line"));
    return key;
}

int CSVGAttributeMap::transformKey()
{
    static const int key = CSVGConfig::attributeId(QStringLiteral("transform"));
    return key;
}

void CSVGAttributeMap::insert(int key, const QString &value)
{
    m_values.insert(key, value);
    derive(key);
}

void CSVGAttributeMap::insertAll(const Values &values)
{
    m_values.insertAll(values);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        derive(it.key());
}

void CSVGAttributeMap::remove(int key)
{
    m_values.remove(key);
    derive(key);
}

void CSVGAttributeMap::clear()
{
    assign(Values());
}

void CSVGAttributeMap::assign(const Values &values)
{
    m_values = values;
    derive(idKey());
    derive(tearLineKey());
    derive(transformKey());
}

CSVGMatrix CSVGAttributeMap::transform() const
{
    if (!m_transformParsed) {
        CSVGMatrix matrix;
        matrix.parse(m_values.value(transformKey()));
        m_transform = matrix;
        m_transformParsed = true;
    }
    return m_transform;
}

bool CSVGAttributeMap::storesTransform(const QString &text) const
{
    const auto it = m_values.constFind(transformKey());
    // The same text block, which the record holding it keeps alive, is
    // surely the same text, and is told without reading the characters.
    return it == m_values.cend() ? text.isEmpty() : it.value().isSharedWith(text);
}

void CSVGAttributeMap::adoptTransform(const QString &text, const CSVGMatrix &parsed)
{
    if (!storesTransform(text))
        return;
    m_transform = parsed;
    m_transformParsed = true;
}

void CSVGAttributeMap::derive(int key)
{
    if (key == idKey()) {
        QString id = m_values.value(key);
        // Restoring the same values (a snapshot) leaves the text shared.
        if (!id.isSharedWith(m_id))
            m_idHash = qHash(id);
        m_id = std::move(id);
    }
    else if (key == tearLineKey())
        m_tearLineMarked = m_values.value(key) == QLatin1String("true");
    else if (key == transformKey())
        m_transformParsed = false;
}
