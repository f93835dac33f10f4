#include "model/svgelementpolyline.h"

#include "model/svgconfig.h"
#include "model/svgentitytexts.h"
#include "model/svgownpoint.h"

#include <QPolygonF>

#include <algorithm>

namespace {

const QString &pointsName()
{
    static const QString name = QStringLiteral("points");
    return name;
}

} // namespace

CSVGElementPolyline::CSVGElementPolyline(CSVGDocument *document)
    : CSVGElementPolyline(document, QStringLiteral("polyline"), CSVGElementTag::Polyline)
{
}

CSVGElementPolyline::CSVGElementPolyline(CSVGDocument *document, const QString &tagName,
                                         quint16 tagId)
    : CSVGElementShape(document, tagName, tagId)
{
}

CSVGElementPolyline::~CSVGElementPolyline() = default;

bool CSVGElementPolyline::storeField(const QString &name, const QString &value)
{
    if (name != pointsName())
        return false;
    m_points = parsePoints(removeEntityTexts(value));
    return true;
}

// --- Text -------------------------------------------------------------------------

QVector<QPointF> CSVGElementPolyline::parsePoints(const QString &text)
{
    QVector<QPointF> points;
    if (text.size() <= 2)
        return points;
    // White space of every kind separates, as in SVG, so that lists broken
    // over several lines keep all their points. Numbers are read in place: a
    // long outline's list would otherwise become a string per number first.
    const auto separates = [](QChar ch) {
        return ch == QLatin1Char(',') || ch == QLatin1Char(' ') || ch == QLatin1Char('\t')
            || ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
    };
    const QStringView view(text);
    const int length = text.size();
    bool haveX = false;
    double x = 0.0;
    for (int i = 0; i < length;) {
        while (i < length && separates(view.at(i)))
            ++i;
        const int start = i;
        while (i < length && !separates(view.at(i)))
            ++i;
        if (i == start)
            break;
        const double value = CSVGConfig::parseLength(view.mid(start, i - start));
        if (haveX)
            points.append(QPointF(x, value));
        else
            x = value;
        haveX = !haveX;
    }
    return points;
}

QString CSVGElementPolyline::pointsText(const QVector<QPointF> &points)
{
    QString text;
    // Room for most points at once: a strip's outlines are long.
    text.reserve(points.size() * 2 * 12);
    for (const QPointF &point : points) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        CSVGConfig::appendNumberText(text, point.x());
        text += QLatin1Char(' ');
        CSVGConfig::appendNumberText(text, point.y());
    }
    return text;
}

// --- Geometry ---------------------------------------------------------------------

void CSVGElementPolyline::rebuildOpenPath()
{
    QPainterPath &path = cachedPath();
    path = QPainterPath();
    if (!m_points.isEmpty())
        path.addPolygon(QPolygonF(m_points));
}

void CSVGElementPolyline::updateGeometry()
{
    if (isGeometryDirty())
        rebuildOpenPath();
    CSVGElementShape::updateGeometry();
}

void CSVGElementPolyline::buildPath()
{
    if (m_points.isEmpty()) {
        setLocalBounds(CSVGRect(0, 0, 0, 0));
        return;
    }
    double left = m_points.first().x(), right = left;
    double top = m_points.first().y(), bottom = top;
    for (const QPointF &point : qAsConst(m_points)) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    setLocalBounds(CSVGRect(left, top, right - left, bottom - top));
}

bool CSVGElementPolyline::hitsInside(const QPointF &own) const
{
    return CSVGConfig::pointInPolygon(m_points, own);
}

bool CSVGElementPolyline::hitsBand(const QPointF &own, double halfWidth) const
{
    for (int i = 0; i + 1 < m_points.size(); ++i) {
        const QPointF &p = m_points.at(i);
        const QPointF &q = m_points.at(i + 1);
        if (p == q)
            continue;
        QPointF p1, q1, p2, q2;
        CSVGConfig::sidePoints(p, q, halfWidth, p1, q1);
        CSVGConfig::sidePoints(p, q, -halfWidth, p2, q2);
        if (CSVGConfig::pointInPolygon(QVector<QPointF> { p1, q1, q2, p2 }, own))
            return true;
    }
    return false;
}

bool CSVGElementPolyline::hitTest(const QPointF &point, QString &id)
{
    QPointF own;
    if (!mapToOwnCoordinates(ctm(), point, own))
        return false;
    const double strokeWidth = CSVGConfig::parseLength(styleValue(QStringLiteral("stroke-width")));
    const double fillOpacity = CSVGConfig::parseLength(styleValue(QStringLiteral("fill-opacity")));
    const bool hit = fillOpacity > 0.1 ? hitsInside(own) : hitsBand(own, strokeWidth + 2.0);
    if (hit)
        id = this->id();
    return hit;
}

// --- Polygon ----------------------------------------------------------------------

CSVGElementPolygon::CSVGElementPolygon(CSVGDocument *document)
    : CSVGElementPolyline(document, QStringLiteral("polygon"), CSVGElementTag::Polygon)
{
}

CSVGElementPolygon::~CSVGElementPolygon() = default;

bool CSVGElementPolygon::hitTest(const QPointF &point, QString &id)
{
    QPointF own;
    if (!mapToOwnCoordinates(ctm(), point, own) || !hitsInside(own))
        return false;
    id = this->id();
    return true;
}

void CSVGElementPolygon::updateGeometry()
{
    if (isGeometryDirty()) {
        rebuildOpenPath();
        // One or two points stay open: there is no area to close.
        if (points().size() > 2)
            cachedPath().closeSubpath();
    }
    CSVGElementShape::updateGeometry();
}
