#include "model/svgelementsvg.h"

#include "model/svgconfig.h"

#include <QSizeF>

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
