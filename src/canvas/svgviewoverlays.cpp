/*
 * Puts helper items on the canvas scene: rulers and dashed outlines of the selected shapes. Each
 * item is held by the scene and by a list of the view, so a list must be cleared as soon as its
 * items are deleted. createTemplate is a switch: one call builds the outlines and starts their
 * timer, the next removes them.
 */
#include "canvas/svgruleritem.h"
#include "canvas/svgscene.h"
#include "canvas/svgselectionitem.h"
#include "canvas/svgview.h"

#include <QGraphicsPathItem>
#include <QPen>

#include <cmath>

CSVGRulerItem *CSVGView::addRuler(const QLineF &line)
{
    auto *ruler = new CSVGRulerItem(this, line);
    m_scene->addItem(ruler);
    m_rulers.append(ruler);
    return ruler;
}

void CSVGView::cancelRuler()
{
    qDeleteAll(m_rulers);
    m_rulers.clear();
}

void CSVGView::createTemplate()
{
    const bool wasShown = m_templateShown;
    m_templateShown = !m_templateShown;
    if (wasShown) {
        m_templateTimer.stop();
        qDeleteAll(m_templateItems);
        m_templateItems.clear();
        return;
    }
    if (!checkSelection(true))
        return;
    const double zoom = zoomFactor();
    QPen pen(SVGGraphicsSelectionItem::frameColor());
    pen.setDashPattern({ 10.0, 5.0 });
    // Two pixels wide at the current zoom, for example 0.5 at zoom 4. A zoom that cannot be
    // divided by gives width 0, a cosmetic pen.
    pen.setWidthF(zoom > 0.0 && std::isfinite(zoom) ? 2.0 / zoom : 0.0);
    for (CSVGElement *element : m_document.getSelection()) {
        if (!element->isShape())
            continue;
        auto *item = new QGraphicsPathItem(CSVGDocument::subtreePath(element));
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        item->setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
        item->setPen(pen);
        m_scene->addItem(item);
        m_templateItems.append(item);
    }
    m_templateTimer.start();
}

void CSVGView::updateTemplate()
{
    for (QGraphicsPathItem *item : qAsConst(m_templateItems)) {
        item->setZValue(-1.0);
        QPen pen = item->pen();
        pen.setWidth(0);
        item->setPen(pen);
    }
}
