#include "model/svgelementtextcontent.h"

#include "document/svgdocument.h"
#include "geometry/truncatedint.h"
#include "model/shapedruns.h"
#include "model/svgconfig.h"

#include <QPainterPath>

#include <cmath>
#include <limits>

namespace {

// The largest size the font system draws: above it FreeType refuses the size
// and Qt falls back to a default one, so a huge text would come out tiny.
// Below 1 a font has no size at all.
constexpr int kMaxFontPixelSize = 65535;

// An infinite size is no size at all (0), not the largest one.
int truncatedSize(double value)
{
    return std::isfinite(value) ? truncatedInt(value) : 0;
}

} // namespace

CSVGElementTextContent::CSVGElementTextContent(CSVGDocument *document)
    : CSVGElementTextContent(document, QStringLiteral("textcontent"), CSVGElementTag::Textcontent)
{
}

CSVGElementTextContent::CSVGElementTextContent(CSVGDocument *document, const QString &tagName,
                                               quint16 tagId)
    : CSVGElementShape(document, tagName, tagId)
    , m_fontFamily(QStringLiteral("SimSun"))
    , m_pixelSize(truncatedSize(12 * CSVGConfig::pixelsPerPoint()))
{
    // Drawn as part of its text element, never by itself.
    setDisplayed(false);
    m_font = makeFont(m_fontFamily, m_pixelSize, false, false, false);
}

CSVGElementTextContent *CSVGElementTextContent::asRun(CSVGElement *element)
{
    if (!element)
        return nullptr;
    const quint16 tag = element->tagId();
    return tag == CSVGElementTag::Textcontent || tag == CSVGElementTag::Tref
        ? qobject_cast<CSVGElementTextContent *>(element)
        : nullptr;
}

void CSVGElementTextContent::setText(const QString &text, bool notify)
{
    QString cleaned = text;
    cleaned.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .remove(QLatin1Char('\r'));
    CSVGElementShape::setText(cleaned, notify);
    if (notify)
        invalidateGeometryUpward();
}

bool CSVGElementTextContent::intersectsRect(const CSVGRect &)
{
    return false;
}

int CSVGElementTextContent::pixelSizeFromFontSize(const QString &fontSize, int fallback)
{
    if (fontSize.isEmpty())
        return fallback;
    const QLatin1String pt("pt");
    if (fontSize.indexOf(pt) >= 1) {
        QString number = fontSize;
        number.remove(pt);
        const int points = CSVGConfig::parseLengthInt(number);
        return truncatedSize(points * CSVGConfig::pixelsPerPoint());
    }
    QString number = fontSize;
    number.remove(QLatin1String("px"));
    return CSVGConfig::parseLengthInt(number);
}

QFont CSVGElementTextContent::makeFont(const QString &family, int pixelSize, bool bold, bool italic,
                                       bool underline)
{
    QFont font(family);
    font.setPixelSize(qBound(1, pixelSize, kMaxFontPixelSize));
    font.setWeight(bold ? 75 : 50);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

void CSVGElementTextContent::updateFont()
{
    StyleMap &style = computedStyle();
    const auto styleText = [&style](const char *name) {
        return style.value(CSVGConfig::attributeId(QLatin1String(name)));
    };

    m_pixelSize = pixelSizeFromFontSize(styleText("font-size"), m_pixelSize);

    m_fontFamily = styleText("font-family");
    if (m_fontFamily.isEmpty() && document())
        m_fontFamily = document()->defaultFontFamily();

    // Exact comparisons: a numeric weight such as "700" stays regular.
    m_italic = styleText("font-style") == QLatin1String("italic");
    m_underline = styleText("text-decoration") == QLatin1String("underline");
    m_bold = styleText("font-weight") == QLatin1String("bold");

    m_font = makeFont(m_fontFamily, m_pixelSize, m_bold, m_italic, m_underline);
}

double CSVGElementTextContent::anchorShift(double width)
{
    const QString anchor = styleValue(QStringLiteral("text-anchor"));
    if (anchor == QLatin1String("end"))
        return -width;
    if (anchor == QLatin1String("middle"))
        return -width / 2.0;
    return 0.0;
}

CSVGRect CSVGElementTextContent::textRect(const QString &s, double x, double y)
{
    const auto glyphBox = [this, x, y](const QString &characters) {
        QPainterPath glyphs;
        glyphs.addText(x, y, m_font, characters);
        return glyphs.boundingRect();
    };
    QRectF box = glyphBox(s);
    const QString own = text();
    const double wholeWidth = s == own ? box.width() : glyphBox(own).width();
    box.translate(anchorShift(wholeWidth), 0.0);
    return CSVGRect::fromQRectF(box);
}

void CSVGElementTextContent::shape()
{
    effectiveStyle(nullptr);
    updateFont();
    const ShapedRun run = shapeRun(m_font, text());
    m_shaped = run.path;
    m_shapedBox = run.box;
    m_advance = run.advance;
}

void CSVGElementTextContent::placeAt(double x, double y)
{
    cachedPath() = m_shaped.translated(x, y);
    setLocalBounds(CSVGRect::fromQRectF(m_shapedBox.translated(x, y)));
    // The outline that painting strokes follows the new path.
    setGeometryDirty(true);
    CSVGElementShape::updateGeometry();
}

namespace {

// The characters an element holds: its own text and that of every run below
// it, in order. A tref below it adds nothing, so references never go round.
void appendCharacters(const CSVGElement *element, QString &characters)
{
    if (element->tagId() == CSVGElementTag::Tref)
        return;
    if (element->tagId() == CSVGElementTag::Textcontent || element->childCount() == 0) {
        characters += element->CSVGElement::text();
        return;
    }
    for (const CSVGElement *child : element->childElements())
        appendCharacters(child, characters);
}

} // namespace

CSVGElementTref::CSVGElementTref(CSVGDocument *document)
    : CSVGElementTextContent(document, QStringLiteral("tref"), CSVGElementTag::Tref)
{
}

QString CSVGElementTref::text() const
{
    const CSVGDocument *doc = document();
    if (!doc || m_href.isEmpty())
        return QString();
    const CSVGElement *target = doc->getElementById(CSVGConfig::urlRefId(m_href));
    if (!target)
        return QString();
    for (const CSVGElement *above = parent(); above; above = above->parent()) {
        if (above == target)
            return QString();
    }
    QString characters;
    appendCharacters(target, characters);
    return characters;
}

bool CSVGElementTref::storeField(const QString &name, const QString &value)
{
    if (name != QLatin1String("xlink:href") && name != QLatin1String("href"))
        return CSVGElementTextContent::storeField(name, value);
    m_href = value;
    return true;
}
