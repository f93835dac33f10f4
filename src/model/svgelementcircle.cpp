#include "model/svgelementcircle.h"

#include "model/svgrect.h"

CSVGElementCircle::CSVGElementCircle(CSVGDocument *document)
    : CSVGElementBasicShape(document, QStringLiteral("circle"), CSVGElementTag::Circle)
{
}

CSVGElementCircle::~CSVGElementCircle() = default;

double *CSVGElementCircle::geometryField(const QString &name)
{
    if (name == QLatin1String("cx"))
        return &m_cx;
    if (name == QLatin1String("cy"))
        return &m_cy;
    if (name == QLatin1String("r"))
        return &m_r;
    return nullptr;
}

void CSVGElementCircle::addOutline(QPainterPath &path) const
{
    path.addEllipse(QRectF(m_cx - m_r, m_cy - m_r, 2 * m_r, 2 * m_r));
}

void CSVGElementCircle::buildPath()
{
    setLocalBounds(CSVGRect(m_cx - m_r, m_cy - m_r, 2 * m_r, 2 * m_r));
}

bool CSVGElementCircle::hitTest(const QPointF &point, QString &id)
{
    QPointF p;
    if (!toOwnCoordinates(point, p))
        return false;
    const double d = radiusFloor(pickStrokeWidth() + m_r);
    const double dx = m_cx - p.x();
    const double dy = m_cy - p.y();
    return (dx * dx + dy * dy) / (d * d) <= 1.0 && reportHit(id);
}
