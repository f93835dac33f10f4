#include "model/svgelementpattern.h"

#include "model/svgconfig.h"

namespace {

// Attribute ids (positions in the attribute table).
enum PatternAttributeId : int {
    X = 30,
    Y = 31,
    Width = 34,
    Height = 35,
    PatternContentUnits = 62,
};

} // namespace

CSVGElementPattern::CSVGElementPattern(CSVGDocument *document)
    : CSVGElementStyleable(document, QStringLiteral("pattern"), CSVGElementTag::Pattern)
{
    setDisplayed(false);
}

std::unique_ptr<CSVGElement> CSVGElementPattern::clone(bool deep)
{
    std::unique_ptr<CSVGElement> result = CSVGElementStyleable::clone(deep);
    // The base copies the attribute map as a whole, past the setter.
    if (auto *copy = dynamic_cast<CSVGElementPattern *>(result.get())) {
        const QMap<int, QString> attributes = copy->attributeMap();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            copy->storeField(CSVGConfig::attributeName(it.key()), it.value());
    }
    return result;
}

void CSVGElementPattern::setAttribute(const QString &name, const QString &value, bool notify)
{
    if (!storeField(name, value)) {
        CSVGElementStyleable::setAttribute(name, value, notify);
        return;
    }
    if (notify)
        invalidateGeometryUpward();
    CSVGElement::setAttribute(name, value, notify);
}

bool CSVGElementPattern::removeAttribute(const QString &name)
{
    storeField(name, QString());
    return CSVGElementStyleable::removeAttribute(name);
}

bool CSVGElementPattern::removeAllAttributes()
{
    clearFields();
    return CSVGElementStyleable::removeAllAttributes();
}

bool CSVGElementPattern::storeField(const QString &name, const QString &value)
{
    double *field = nullptr;
    switch (CSVGConfig::attributeId(name)) {
    case X:
        field = &m_x;
        break;
    case Y:
        field = &m_y;
        break;
    case Width:
        field = &m_width;
        break;
    case Height:
        field = &m_height;
        break;
    case PatternContentUnits:
        m_patternContentUnits = value;
        return true;
    default:
        return false;
    }
    *field = CSVGConfig::parseLength(value);
    return true;
}

void CSVGElementPattern::clearFields()
{
    m_x = m_y = m_width = m_height = 0.0;
    m_patternContentUnits.clear();
}
