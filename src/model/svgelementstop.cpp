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

bool CSVGElementStop::storeField(const QString &name, const QString &value)
{
    if (!isOffset(name))
        return false;
    m_offset = value;
    return true;
}
