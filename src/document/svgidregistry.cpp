// Element ids of a document: the id map, the used ids and the factory.

#include "document/svgdocument.h"

std::unique_ptr<CSVGElement> CSVGDocument::createElement(const QString &tagName)
{
    if (tagName.isEmpty())
        return nullptr;
    // Names without a class of their own become plain elements with tag id 0;
    // the element classes join here as they are written.
    auto element = std::make_unique<CSVGElement>(this, tagName, quint16(0));
    m_elementCreated = true;
    return element;
}

void CSVGDocument::registerId(CSVGElement *element, const QString &id)
{
    if (!m_idTracking)
        return;
    m_idMap.insert(id, element);
    m_usedIds.insert(id);
    if (element && !element->m_registeredIds.contains(id))
        element->m_registeredIds.append(id);
}

void CSVGDocument::unregisterElement(CSVGElement *element)
{
    if (!element)
        return;
    const auto it = m_idMap.find(element->id());
    if (it != m_idMap.end())
        m_idMap.erase(it);
}

CSVGElement *CSVGDocument::getElementById(const QString &id) const
{
    if (id.isEmpty())
        return nullptr;
    return m_idMap.value(id, nullptr);
}

void CSVGDocument::removeFromTiles(CSVGElement *)
{
    // No tile index is kept yet, so no cell can hold the element.
}
