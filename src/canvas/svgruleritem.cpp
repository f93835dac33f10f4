#include "canvas/svgruleritem.h"

#include "canvas/direction.h"
#include "canvas/svgview.h"
#include "model/svgconfig.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTickLength = 10.0;

QPointF turned(const QPointF &point, const QPointF &about, double degrees)
{
    const auto [c, s] = directionFromAngle(degrees);
    const QPointF v = point - about;
    return about + QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
}

} // namespace

CSVGRulerItem::CSVGRulerItem(CSVGView *view, const QLineF &line)
    : QGraphicsLineItem(line)
    , m_view(view)
{
}

CSVGRulerItem::~CSVGRulerItem() = default;

QString CSVGRulerItem::labelText() const
{
    return CSVGConfig::lengthText(line().length(), false, CSVGConfig::unit(), 2);
}

QRectF CSVGRulerItem::boundingRect() const
{
    QRectF r = QGraphicsLineItem::boundingRect();
    if (m_view) {
        const QFontMetrics metrics(QApplication::font());
        const QString text = labelText();
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        const QPointF origin = m_view->mapToScene(QPoint(0, 0));
        const QPointF corner = m_view->mapToScene(QPoint(w, h));
        const double width = std::abs(corner.x() - origin.x());
        const double height = std::abs(corner.y() - origin.y());
        const QPointF centre = line().center();
        r |= QRectF(centre.x(), centre.y() - height, width, height);
        const double grow = std::max(r.width(), r.height()) / 2.0;
        r.adjust(-grow, -grow, grow, grow);
    }
    return r.normalized();
}

void CSVGRulerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QLineF l = line();
    const double length = l.length();
    if (length == 0.0 || !std::isfinite(length))
        return;
    painter->save();

    const QTransform toDevice = painter->transform();
    const QPointF centre = toDevice.map(l.center());
    painter->setTransform(QTransform());
    painter->drawText(QPoint(int(centre.x()), int(centre.y())), labelText());
    painter->setTransform(toDevice);

    QPen pen = painter->pen();
    pen.setWidth(0);
    pen.setColor(Qt::green);
    painter->setPen(pen);
    painter->drawLine(l);

    const QPointF s = l.p1();
    const QPointF e = l.p2();
    const QPointF p = s + (e - s) * kTickLength / length;
    painter->drawLine(QLineF(turned(p, s, -90.0), turned(p, s, 90.0)));
    const QPointF q = e + (s - e) * kTickLength / length;
    painter->drawLine(QLineF(turned(q, e, -90.0), turned(q, e, 90.0)));

    painter->restore();
}
