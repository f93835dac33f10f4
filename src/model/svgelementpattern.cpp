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

