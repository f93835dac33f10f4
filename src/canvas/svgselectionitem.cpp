/*
 * Keeps a dashed frame around the document's selection. The document's selectionChanged signal
 * leads to onItemChanged(), which measures the selection and stores the frame and a wider outer
 * rectangle; boundingRect() reports the outer one, paint() draws the frame.
 */
#include "canvas/svgselectionitem.h"

#include "canvas/rectcompare.h"
#include "document/svgdocument.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

SVGGraphicsSelectionItem::SVGGraphicsSelectionItem(CSVGDocument *document)
    : m_document(document)
{
    setFlag(ItemSendsGeometryChanges, true);
    setAcceptDrops(false);
    setAcceptHoverEvents(false);
    if (document) {
        connect(document, &CSVGDocument::selectionChanged, this,
                &SVGGraphicsSelectionItem::onItemChanged);
    }
}

QRectF SVGGraphicsSelectionItem::boundingRect() const
{
    return m_outer;
}

void SVGGraphicsSelectionItem::onItemChanged()
{
    const QRectF selection = m_document ? m_document->selectionRect() : QRectF();
    // The longer side sets the margin on both axes, so a flat 100 x 0 selection still gets a 106 x
    // 6 frame.
    const double m = 0.03 * std::max(selection.width(), selection.height());
    const QRectF frame = selection.adjusted(-m, -m, m, m);
    const QRectF outer = frame.adjusted(-2.54, -2.54, 2.54, 2.54);
    if (!fuzzyEqualRects(outer, m_outer)) {
        // Must precede the change of m_outer: the scene has to learn of the change while
        // boundingRect() still returns the old area.
        prepareGeometryChange();
        setRect(frame);
        m_outer = outer;
    }
    update();
}

void SVGGraphicsSelectionItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF frame = rect();
    // Without a selection the frame is empty, though m_outer still spans 5.08 each way.
    if (frame.isEmpty())
        return;
    painter->save();
    QPen pen(frameColor());
    // Width 0 makes the pen cosmetic: one pixel wide at any zoom.
    pen.setWidth(0);
    pen.setDashPattern({ 5.0, 5.0 });
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The centre mark keeps its size in device pixels at every zoom.
    const QPointF centre = painter->transform().map(frame.center());
    painter->setTransform(QTransform());
    painter->fillRect(QRectF(centre.x() - 2.0, centre.y() - 2.0, 4.0, 4.0), frameColor());
    painter->restore();
}
