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
    // A radius left out takes the other one's value.
    const bool rxGiven = !getAttribute(QStringLiteral("rx")).trimmed().isEmpty();
    const bool ryGiven = !getAttribute(QStringLiteral("ry")).trimmed().isEmpty();
    const double rx = rxGiven || !ryGiven ? m_rx : m_ry;
    const double ry = ryGiven || !rxGiven ? m_ry : m_rx;
    path.addEllipse(QPointF(m_cx, m_cy), std::fabs(rx), std::fabs(ry));
}

void CSVGElementEllipse::buildPath()
{
    const bool rxGiven = !getAttribute(QStringLiteral("rx")).trimmed().isEmpty();
    const bool ryGiven = !getAttribute(QStringLiteral("ry")).trimmed().isEmpty();
    const double rx = rxGiven || !ryGiven ? m_rx : m_ry;
    const double ry = ryGiven || !rxGiven ? m_ry : m_rx;
    setLocalBounds(CSVGRect(m_cx - rx, m_cy - ry, 2 * rx, 2 * ry));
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
