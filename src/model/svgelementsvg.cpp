#include "model/svgelementsvg.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgviewport.h"


CSVGElementSVG::CSVGElementSVG(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("svg"), CSVGElementTag::Svg)
    , m_svgNamespace(standardSvgNamespace())
    , m_xlinkNamespace(standardXlinkNamespace())
{
    const QSizeF canvas = CSVGConfig::canvasSize();
    m_viewBoxWidth = canvas.width();
    m_viewBoxHeight = canvas.height();
    // A new design is as large as the canvas; the document adds the viewBox.
    setAttribute(QStringLiteral("width"), CSVGConfig::millimetreText(canvas.width()), false);
    setAttribute(QStringLiteral("height"), CSVGConfig::millimetreText(canvas.height()), false);
}

QString CSVGElementSVG::standardSvgNamespace()
{
    return QStringLiteral("http://www.w3.org/2000/svg");
}

QString CSVGElementSVG::standardXlinkNamespace()
{
    return QStringLiteral("http://www.w3.org/1999/xlink");
}

bool CSVGElementSVG::storeField(const QString &name, const QString &value)
{
    if (name == QLatin1String("width")) {
        m_width = CSVGConfig::parseLength(value);
    } else if (name == QLatin1String("height")) {
        m_height = CSVGConfig::parseLength(value);
    } else if (name == QLatin1String("x")) {
        m_x = CSVGConfig::parseLength(value);
    } else if (name == QLatin1String("y")) {
        m_y = CSVGConfig::parseLength(value);
    } else if (name == QLatin1String("xmlns")) {
        m_svgNamespace = value;
    } else if (name == QLatin1String("xmlns:xlink")) {
        m_xlinkNamespace = value;
    } else if (name == QLatin1String("viewBox")) {
        m_viewBoxText = value;
        // Only white space separates: "0,0,210,297" is one part and changes
        // nothing.
        const QStringList parts = CSVGConfig::split(value, QStringLiteral(" \t\n\r"));
        if (parts.size() == 4) {
            m_viewBoxX = CSVGConfig::parseLength(parts.at(0));
            m_viewBoxY = CSVGConfig::parseLength(parts.at(1));
            m_viewBoxWidth = CSVGConfig::parseLength(parts.at(2));
            m_viewBoxHeight = CSVGConfig::parseLength(parts.at(3));
        }
    } else {
        return false;
    }
    return true;
}

bool CSVGElementSVG::isNested() const
{
    const CSVGElement *up = parent();
    return up && up != document();
}

QSizeF CSVGElementSVG::innerSize() const
{
    if (m_viewBoxWidth > 0 && m_viewBoxHeight > 0 && !m_viewBoxText.isEmpty())
        return QSizeF(m_viewBoxWidth, m_viewBoxHeight);
    if (!isNested())
        return QSizeF(m_width, m_height);
    return viewport().size();
}

QRectF CSVGElementSVG::viewport(double width, double height) const
{
    // The viewport this one lies in, for its percentages.
    QSizeF outer;
    for (const CSVGElement *up = parent(); up && up != document(); up = up->parent()) {
        if (up->tagId() == CSVGElementTag::Svg) {
            outer = static_cast<const CSVGElementSVG *>(up)->innerSize();
            break;
        }
    }
    const auto length = [this](const char *name, double whole, double missing) {
        const QString text = getAttribute(QString::fromLatin1(name)).trimmed();
        if (text.isEmpty())
            return missing;
        if (text.endsWith(QLatin1Char('%')))
            return CSVGConfig::parseLength(text.chopped(1)) / 100.0 * whole;
        return CSVGConfig::parseLength(text);
    };
    return QRectF(length("x", outer.width(), 0.0), length("y", outer.height(), 0.0),
                  width > 0 ? width : length("width", outer.width(), outer.width()),
                  height > 0 ? height : length("height", outer.height(), outer.height()));
}

CSVGMatrix CSVGElementSVG::childrenMatrix() const
{
    if (!isNested())
        return CSVGMatrix();
    return SvgViewport::fit(viewport(), m_viewBoxText,
                            getAttribute(QStringLiteral("preserveAspectRatio")));
}

bool CSVGElementSVG::viewportClip(QRectF &rect) const
{
    if (!isNested())
        return false;
    const QString overflow = getAttribute(QStringLiteral("overflow")).trimmed();
    if (overflow == QLatin1String("visible") || overflow == QLatin1String("auto"))
        return false;
    rect = viewport();
    return rect.width() > 0 && rect.height() > 0;
}
