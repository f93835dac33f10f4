#include "model/svgelementellipse.h"

#include "model/svgrect.h"

#include <cmath>

CSVGElementEllipse::CSVGElementEllipse(CSVGDocument *document)
    : CSVGElementBasicShape(document, QStringLiteral("ellipse"), CSVGElementTag::Ellipse)
{
}

CSVGElementEllipse::~CSVGElementEllipse() = default;

double *CSVGElementEllipse::geometryField(const QString &name)
{
    if (name == QLatin1String("rx"))
        return &m_rx;
    if (name == QLatin1String("ry"))
        return &m_ry;
    if (name == QLatin1String("cx"))
        return &m_cx;
    if (name == QLatin1String("cy"))
        return &m_cy;
    return nullptr;
}

void CSVGElementEllipse::addOutline(QPainterPath &path) const
{
    path.addEllipse(QPointF(m_cx, m_cy), std::fabs(m_rx), std::fabs(m_ry));
}

void CSVGElementEllipse::buildPath()
{
    setLocalBounds(CSVGRect(m_cx - m_rx, m_cy - m_ry, 2 * m_rx, 2 * m_ry));
}

bool CSVGElementEllipse::hitTest(const QPointF &point, QString &id)
{
    QPointF p;
    if (!toOwnCoordinates(point, p))
        return false;
    const double w = pickStrokeWidth();
    const double e = radiusFloor(w + m_rx);
    const double f = radiusFloor(w + m_ry);
    const double dx = m_cx - p.x();
    const double dy = m_cy - p.y();
    return dy * dy / (f * f) + dx * dx / (e * e) <= 1.0 && reportHit(id);
}
