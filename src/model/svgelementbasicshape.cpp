#include "model/svgelementbasicshape.h"

#include "model/svgconfig.h"

#include <cmath>

CSVGElementBasicShape::CSVGElementBasicShape(CSVGDocument *document, const QString &tagName,
                                             quint16 tagId)
    : CSVGElementShape(document, tagName, tagId)
{
}

CSVGElementBasicShape::~CSVGElementBasicShape() = default;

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
    if (!matrix.invert())
        return false;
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

double CSVGElementBasicShape::radiusFloor(double radius)
{
    return std::fabs(radius) <= 0.0001 ? 0.0001 : radius;
}

bool CSVGElementBasicShape::storeField(const QString &name, const QString &value)
{
    double *field = geometryField(name);
    if (!field)
        return false;
    *field = CSVGConfig::parseLength(value);
    return true;
}
