#include "canvas/svgcurveitem.h"

#include "canvas/svgview.h"

#include <QPainter>

SVGCurveItem::SVGCurveItem(CSVGView *view)
    : m_view(view)
{
}

SVGCurveItem::~SVGCurveItem() = default;

QPainterPath SVGCurveItem::curve() const
{
    const QPainterPath p = path();
    if (p.elementCount() != 3)
        return QPainterPath();
    const QPointF a = p.elementAt(0);
    const QPointF m = p.elementAt(1);
    const QPointF b = p.elementAt(2);
    QPainterPath c(a);
    c.cubicTo((a + 2.0 * m) / 3.0, (b + 2.0 * m) / 3.0, b);
    return c;
}

void SVGCurveItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QPainterPath c = curve();
    if (c.isEmpty())
        return;
    painter->save();
    QPen pen = painter->pen();
    pen.setWidth(0);
    pen.setColor(Qt::green);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(c);
    painter->restore();
}
