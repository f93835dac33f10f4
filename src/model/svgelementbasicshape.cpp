#include "model/svgelementbasicshape.h"

#include "model/svgconfig.h"

#include <cmath>

CSVGElementBasicShape::CSVGElementBasicShape(CSVGDocument *document, const QString &tagName,
                                             quint16 tagId)
    : CSVGElementShape(document, tagName, tagId)
{
}

CSVGElementBasicShape::~CSVGElementBasicShape() = default;

std::unique_ptr<CSVGElement> CSVGElementBasicShape::clone(bool deep)
{
    std::unique_ptr<CSVGElement> result = CSVGElementShape::clone(deep);
    // The base copies the attribute map as a whole, past the setter.
    if (auto *copy = dynamic_cast<CSVGElementBasicShape *>(result.get())) {
        const QMap<int, QString> attributes = copy->attributeMap();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            copy->storeField(CSVGConfig::attributeName(it.key()), it.value());
    }
    return result;
}

void CSVGElementBasicShape::setAttribute(const QString &name, const QString &value, bool notify)
{
    if (!storeField(name, value)) {
        CSVGElementShape::setAttribute(name, value, notify);
        return;
    }
    // The path must follow the field even when nobody is told.
    if (notify)
        invalidateGeometryUpward();
    else
        setGeometryDirty(true);
    CSVGElement::setAttribute(name, value, notify);
}

bool CSVGElementBasicShape::removeAttribute(const QString &name)
{
    if (storeField(name, QString()))
        setGeometryDirty(true);
    return CSVGElementShape::removeAttribute(name);
}

bool CSVGElementBasicShape::removeAllAttributes()
{
    // Fields only differ from 0 while their attribute is present.
    for (const QString &name : attributeNames()) {
        if (double *field = geometryField(name))
            *field = 0.0;
    }
    setGeometryDirty(true);
    return CSVGElementShape::removeAllAttributes();
}

void CSVGElementBasicShape::updateGeometry()
{
    if (isGeometryDirty()) {
        QPainterPath &path = cachedPath();
        path = QPainterPath();
        addOutline(path);
    }
    CSVGElementShape::updateGeometry();
}

bool CSVGElementBasicShape::toOwnCoordinates(const QPointF &point, QPointF &own) const
{
    CSVGMatrix matrix = ctm();
    const double determinant = matrix.a * matrix.d - matrix.b * matrix.c;
    if (determinant == 0.0 || !std::isfinite(determinant))
        return false;
    matrix.invert();
    own = matrix.map(point);
    return true;
}

double CSVGElementBasicShape::pickStrokeWidth()
{
    return CSVGConfig::parseLength(styleValue(QStringLiteral("stroke-width")));
}

bool CSVGElementBasicShape::reportHit(QString &id) const
{
    id = this->id();
    return true;
}

bool CSVGElementBasicShape::storeField(const QString &name, const QString &value)
{
    double *field = geometryField(name);
    if (!field)
        return false;
    *field = CSVGConfig::parseLength(value);
    return true;
}
