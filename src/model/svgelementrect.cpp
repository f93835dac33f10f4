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
    if (m_rx > 0.0 || m_ry > 0.0)
        path.addRoundedRect(rect, m_rx, m_ry, Qt::AbsoluteSize); // plain when a radius is 0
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
