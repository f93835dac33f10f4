#include "canvas/svgpathitem.h"

#include "canvas/svgview.h"
#include "model/svgelementpath.h"
#include "model/svgmatrix.h"
#include "model/svgpathseg.h"

#include <QPainter>

#include <algorithm>

SVGPathItem::SVGPathItem(CSVGView *view, CSVGElementPath *element, bool rubber)
    : m_view(view)
    , m_rubber(rubber)
    , m_element(element)
{
}

SVGPathItem::~SVGPathItem() = default;

QRectF SVGPathItem::boundingRect() const
{
    if (!m_element || !m_element->document())
        return QRectF();
    const QRectF r = m_element->outlinePath().controlPointRect();
    const double margin = std::max(0.01 * std::max(r.width(), r.height()), 25.4);
    return r.adjusted(-margin, -margin, margin, margin);
}

void SVGPathItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_element)
        return;
    m_element->paint(*painter, CSVGMatrix(), true, false, true, false);

    const CSVGPathSeg *segment = m_element->segmentFromEnd(1);
    if (!segment || segment->type() != CSVGPathSegType::CurvetoCubic)
        return;
    const auto *cubic = static_cast<const CSVGPathSegCurvetoCubic *>(segment);
    const QPointF end(cubic->x, cubic->y);
    const QPointF control(cubic->x2, cubic->y2);
    const QLineF handle(2.0 * end - control, control);
    const int side = int(handle.length() / 50.0);
    painter->save();
    for (const QPointF &tip : { handle.p1(), handle.p2() }) {
        const QRect square(int(tip.x() - side / 2.0), int(tip.y() - side / 2.0), side, side);
        painter->fillRect(square, Qt::red);
    }
    QPen pen(Qt::blue);
    pen.setWidth(0);
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->drawLine(handle);
    painter->restore();
}
