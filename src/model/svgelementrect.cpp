#include "model/svgelementrect.h"

#include "model/svgrect.h"

#include <algorithm>
#include <cmath>

CSVGElementRect::CSVGElementRect(CSVGDocument *document)
    : CSVGElementBasicShape(document, QStringLiteral("rect"), CSVGElementTag::Rect)
{
}

CSVGElementRect::~CSVGElementRect() = default;

double *CSVGElementRect::geometryField(const QString &name)
{
    if (name == QLatin1String("x"))
        return &m_x;
    if (name == QLatin1String("y"))
        return &m_y;
    if (name == QLatin1String("rx"))
        return &m_rx;
    if (name == QLatin1String("ry"))
        return &m_ry;
    if (name == QLatin1String("width"))
        return &m_width;
    if (name == QLatin1String("height"))
        return &m_height;
    return nullptr;
}

void CSVGElementRect::addOutline(QPainterPath &path) const
{
    const QRectF rect(m_x, m_y, m_width, m_height);
    // A corner radius that is missing or negative takes the other one's
    // value; each is at most half the side it runs along.
    const bool rxGiven = m_rx >= 0.0 && !getAttribute(QStringLiteral("rx")).trimmed().isEmpty();
    const bool ryGiven = m_ry >= 0.0 && !getAttribute(QStringLiteral("ry")).trimmed().isEmpty();
    double rx = rxGiven ? m_rx : (ryGiven ? m_ry : 0.0);
    double ry = ryGiven ? m_ry : (rxGiven ? m_rx : 0.0);
    rx = std::min(rx, std::fabs(m_width) / 2.0);
    ry = std::min(ry, std::fabs(m_height) / 2.0);
    if (rx > 0.0 && ry > 0.0)
        path.addRoundedRect(rect, rx, ry, Qt::AbsoluteSize);
    else
        path.addRect(rect);
}

void CSVGElementRect::buildPath()
{
    setLocalBounds(CSVGRect(m_x, m_y, m_width, m_height));
}

bool CSVGElementRect::hitTest(const QPointF &point, QString &id)
{
    QPointF p;
    if (!toOwnCoordinates(point, p))
        return false;
    const double w = pickStrokeWidth();
    const CSVGRect area = CSVGRect(std::min(m_x, m_x + m_width), std::min(m_y, m_y + m_height),
                                   std::fabs(m_width), std::fabs(m_height))
                              .inflated(w, w);
    return area.containsPoint(p) && reportHit(id);
}
