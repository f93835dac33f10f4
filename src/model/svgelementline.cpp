/*
 * Keeps a segment's end points as four doubles, handed out by attribute name for writing, and
 * derives the outline, the local bounds and the pick test from them.
 */
#include "model/svgelementline.h"

#include "model/svgconfig.h"
#include "model/svgrect.h"

#include <QVector>

#include <algorithm>
#include <cmath>

CSVGElementLine::CSVGElementLine(CSVGDocument *document)
    : CSVGElementBasicShape(document, QStringLiteral("line"), CSVGElementTag::Line)
{
}

CSVGElementLine::~CSVGElementLine() = default;

double *CSVGElementLine::geometryField(const QString &name)
{
    if (name == QLatin1String("x1"))
        return &m_x1;
    if (name == QLatin1String("y1"))
        return &m_y1;
    if (name == QLatin1String("x2"))
        return &m_x2;
    if (name == QLatin1String("y2"))
        return &m_y2;
    return nullptr;
}

void CSVGElementLine::addOutline(QPainterPath &path) const
{
    path.moveTo(m_x1, m_y1);
    path.lineTo(m_x2, m_y2);
}

void CSVGElementLine::buildPath()
{
    // Independent of drawing direction: (10, 5) to (4, 9) gives (4, 5, 6, 4).
    setLocalBounds(CSVGRect(std::min(m_x1, m_x2), std::min(m_y1, m_y2), std::fabs(m_x2 - m_x1),
                            std::fabs(m_y2 - m_y1)));
}

bool CSVGElementLine::hitTest(const QPointF &point, QString &id)
{
    // Without a length there is no direction to offset the band's sides from.
    if (m_x1 == m_x2 && m_y1 == m_y2)
        return false;
    const QPointF start(m_x1, m_y1);
    const QPointF end(m_x2, m_y2);
    QPointF p;
    if (!toOwnCoordinates(point, p))
        return false;
    // Applied to each side: a pick width of 3 gives 5, so a band 10 across.
    const double halfBand = pickStrokeWidth() + 2.0;
    QPointF startA, endA, startB, endB;
    CSVGConfig::sidePoints(start, end, halfBand, startA, endA);
    CSVGConfig::sidePoints(start, end, -halfBand, startB, endB);
    // The corners run around the band; startB before endB would make the sides cross.
    const QVector<QPointF> band { startA, endA, endB, startB };
    return CSVGConfig::pointInPolygon(band, p) && reportHit(id);
}
