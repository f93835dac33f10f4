#include "model/svgelementstop.h"

#include "model/svgconfig.h"

namespace {

constexpr int kOffsetAttributeId = 52;

bool isOffset(const QString &name)
{
    return CSVGConfig::attributeId(name) == kOffsetAttributeId;
}

} // namespace

CSVGElementStop::CSVGElementStop(CSVGDocument *document)
    : CSVGElementStyleable(document, QStringLiteral("stop"), CSVGElementTag::Stop)
{
}

std::unique_ptr<CSVGElement> CSVGElementStop::clone(bool deep)
{
    std::unique_ptr<CSVGElement> result = CSVGElementStyleable::clone(deep);
    // The base copies the attribute map as a whole, past the setter.
    if (auto *copy = dynamic_cast<CSVGElementStop *>(result.get()))
        copy->m_offset = copy->attributeMap().value(kOffsetAttributeId);
    return result;
}

void CSVGElementStop::setAttribute(const QString &name, const QString &value, bool notify)
{
    if (!isOffset(name)) {
        CSVGElementStyleable::setAttribute(name, value, notify);
        return;
    }
    m_offset = value;
    if (notify)
        invalidateGeometryUpward();
    CSVGElement::setAttribute(name, value, notify);
}

QString CSVGElementStop::getAttribute(const QString &name) const
{
    if (isOffset(name))
        return m_offset;
    return CSVGElementStyleable::getAttribute(name);
}

bool CSVGElementStop::removeAttribute(const QString &name)
{
    if (isOffset(name))
        m_offset.clear();
    return CSVGElementStyleable::removeAttribute(name);
}

bool CSVGElementStop::removeAllAttributes()
{
    m_offset.clear();
    return CSVGElementStyleable::removeAllAttributes();
}
