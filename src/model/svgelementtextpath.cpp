#include "model/svgelementtextpath.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"

namespace {

// Shapes whose outline can carry letters; a container or a text would have
// to lay out the text it guides first.
bool canGuide(quint16 tagId)
{
    return CSVGElementTag::isBasicShape(tagId);
}

} // namespace

CSVGElementTextPath::CSVGElementTextPath(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("textPath"), CSVGElementTag::Textpath)
{
    // Drawn as part of its text element, never by itself.
    setDisplayed(false);
}

bool CSVGElementTextPath::storeField(const QString &name, const QString &value)
{
    if (name == QLatin1String("xlink:href") || name == QLatin1String("href"))
        m_href = value;
    else if (name == QLatin1String("startOffset"))
        m_startOffset = value;
    else
        return false;
    return true;
}

void CSVGElementTextPath::buildPath() { }

QPainterPath CSVGElementTextPath::guide() const
{
    const CSVGDocument *doc = document();
    if (!doc || m_href.isEmpty())
        return QPainterPath();
    CSVGElement *target = doc->getElementById(CSVGConfig::urlRefId(m_href));
    if (!target || !canGuide(target->tagId()))
        return QPainterPath();
    CSVGElementShape *shape = fromElement(target);
    if (!shape)
        return QPainterPath();
    return shape->transformMatrix().toQTransform().map(shape->path());
}

double CSVGElementTextPath::startOffset(double guideLength) const
{
    const QString text = m_startOffset.trimmed();
    if (text.endsWith(QLatin1Char('%')))
        return CSVGConfig::parseLength(text.chopped(1)) / 100.0 * guideLength;
    return CSVGConfig::parseLength(text);
}

void CSVGElementTextPath::setGlyphs(const QPainterPath &glyphs)
{
    cachedPath() = glyphs;
    setLocalBounds(CSVGRect::fromQRectF(glyphs.boundingRect()));
    // The outline that painting strokes follows the new path.
    setGeometryDirty(true);
    CSVGElementShape::updateGeometry();
}
