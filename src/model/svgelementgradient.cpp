#include "model/svgelementgradient.h"

#include "model/svgconfig.h"

namespace {

// Attribute ids of the gradient attributes (positions in the attribute table).
enum GradientAttributeId : int {
    X1 = 38,
    X2 = 39,
    Y1 = 40,
    Y2 = 41,
    GradientUnits = 53,
    XlinkHref = 54,
    GradientTransform = 64,
};

} // namespace

// --- CSVGElementGradient -------------------------------------------------------

CSVGElementGradient::CSVGElementGradient(CSVGDocument *document, const QString &tagName,
                                         quint16 tagId)
    : CSVGElement(document, tagName, tagId)
{
    setDisplayed(false);
}

bool CSVGElementGradient::storeField(const QString &name, const QString &value)
{
    switch (CSVGConfig::attributeId(name)) {
    case GradientUnits:
        m_units = value;
        return true;
    case XlinkHref:
        m_href = value;
        return true;
    case GradientTransform:
        m_gradientTransform = value;
        return true;
    default:
        return false;
    }
}

// --- CSVGElementLinearGradient ---------------------------------------------------

CSVGElementLinearGradient::CSVGElementLinearGradient(CSVGDocument *document)
    : CSVGElementGradient(document, QStringLiteral("linearGradient"),
                          CSVGElementTag::LinearGradient)
{
}

bool CSVGElementLinearGradient::storeField(const QString &name, const QString &value)
{
    double *field = nullptr;
    switch (CSVGConfig::attributeId(name)) {
    case X1:
        field = &m_x1;
        break;
    case Y1:
        field = &m_y1;
        break;
    case X2:
        field = &m_x2;
        break;
    case Y2:
        field = &m_y2;
        break;
    default:
        return CSVGElementGradient::storeField(name, value);
    }
    *field = CSVGConfig::parseLength(value);
    return true;
}

// --- CSVGElementRadialGradient ---------------------------------------------------

CSVGElementRadialGradient::CSVGElementRadialGradient(CSVGDocument *document)
    : CSVGElementGradient(document, QStringLiteral("radialGradient"),
                          CSVGElementTag::RadialGradient)
{
}

bool CSVGElementRadialGradient::storeField(const QString &name, const QString &value)
{
    QString *field = nullptr;
    if (name == QLatin1String("cx"))
        field = &m_cx;
    else if (name == QLatin1String("cy"))
        field = &m_cy;
    else if (name == QLatin1String("r"))
        field = &m_r;
    else if (name == QLatin1String("fx"))
        field = &m_fx;
    else if (name == QLatin1String("fy"))
        field = &m_fy;
    else
        return CSVGElementGradient::storeField(name, value);
    *field = value;
    return true;
}
