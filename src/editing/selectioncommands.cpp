// Commands on the selection: drawing order, deleting (also inside a text
// being edited), locking, grouping for printing and plotting, and the small
// queries the canvas and the size dialog ask.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "document/svggroupactions.h"
#include "editing/newgroup.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"

#include <algorithm>
#include <cmath>

void CSVGDocument::layerTop()
{
    if (m_selection.size() != 1)
        return;
    CSVGElement *element = m_selection.constFirst();
    // A top-level piece goes to the end of the root; the action puts it back
    // into the parent it recorded, so it stays within that parent.
    CSVGElement *parent = element->parent();
    if (!parent)
        return;
    CActionLayer *action = m_undoStack.push(std::make_unique<CActionLayer>(this, element));
    parent->adoptChild(element, true);
    action->refresh();
    numberAll();
    m_contentChanged = true;
}

bool CSVGDocument::deleteSelection()
{
    if (isEditingText()) {
        CSVGElement *target = singleSelection(true);
        if (!target || target->tagId() != CSVGElementTag::Text)
            return true;
        QString text = target->text();
        if (m_textCaretIndex > text.size())
            return false;
        CActionValue *action = m_undoStack.push(std::make_unique<CActionValue>(this, target));
        if (m_textCaretIndex < text.size())
            text.remove(m_textCaretIndex, 1);
        target->setText(text, true);
        action->refresh();
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(target))
            shape->updateGeometry();
        target->updateCTM(nullptr, true);
        m_markers.rebuildAll();
        m_markers.update(target, m_textCaretIndex);
        emitChanged();
        m_markerRefresh = true;
        m_contentChanged = true;
        return true;
    }

    if (m_selection.isEmpty())
        return false;
    CActionComposite *step = m_undoStack.push(std::make_unique<CActionComposite>(this));
    if (CSVGElement *highlighted = m_highlighted) {
        // Only the inner element goes; its piece stays selected.
        CSVGElement *parent = highlighted->parent();
        step->add(std::make_unique<CActionDel>(this, highlighted));
        highlighted->detach(true);
        unselectElement(highlighted);
        if (parent)
            parent->invalidateGeometryUpward();
    } else {
        QList<CSVGElement *> doomed = m_selection;
        std::stable_sort(doomed.begin(), doomed.end(), &CSVGDocument::lessByZNumber);
        for (CSVGElement *element : qAsConst(doomed)) {
            step->add(std::make_unique<CActionDel>(this, element));
            element->detach(true);
        }
        clearSelection();
    }
    m_contentChanged = true;
    return true;
}

void CSVGDocument::lockSelection()
{
    if (CSVGElement *highlighted = m_highlighted) {
        highlighted->setLocked(true);
        clearHighlight();
    } else {
        for (CSVGElement *element : qAsConst(m_selection))
            element->setLocked(true);
        clearSelection();
    }
    m_markerRefresh = true;
}

void CSVGDocument::makeGroup()
{
    CSVGElement *root = getRootElement();
    if (m_selection.size() < 2 || !root)
        return;
    std::vector<CActionGroup::Place> places;
    CSVGElement *group = appendGroupOf(*this, m_selection, &places);
    if (!group)
        return;
    clearSelection();
    selectElement(group, Qt::green);
    m_undoStack.push(std::make_unique<CActionGroup>(this, group, std::move(places)));
    emitChanged();
    m_markerRefresh = true;
    m_contentChanged = true;
}

QString CSVGDocument::flipTransformText(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return QString();
    const CSVGMatrix ctm = shape->ctm();
    CSVGMatrix matrix = shape->transformMatrix();
    CSVGMatrix inverse = ctm;
    if (!inverse.invert())
        return shape->getAttribute(QStringLiteral("transform")); // flattened: nothing to turn
    const QRectF box = shape->bounds().toQRectF();
    const QPointF centre = box.center();
    matrix.multiply(inverse);
    matrix.translate(centre.x(), centre.y());
    matrix.scale(1.0, -1.0);
    matrix.translate(-centre.x(), -centre.y());
    matrix.multiply(ctm);
    return matrix.toString();
}

namespace {

CSVGElementShape *firstSelectedShape(const QList<CSVGElement *> &selection)
{
    return selection.isEmpty() ? nullptr : CSVGElementShape::fromElement(selection.constFirst());
}

} // namespace

QString CSVGDocument::selectionWidthText()
{
    CSVGElementShape *shape = firstSelectedShape(m_selection);
    return shape ? CSVGConfig::numberText(shape->bounds().width) : QString();
}

QString CSVGDocument::selectionHeightText()
{
    CSVGElementShape *shape = firstSelectedShape(m_selection);
    return shape ? CSVGConfig::numberText(shape->bounds().height) : QString();
}

bool CSVGDocument::isPickTool(int tool)
{
    // 29 and 30 lie between MovePoint and AddNode.
    return (tool >= Tool::CutCurve && tool <= Tool::PartialExpand)
        || (tool >= Tool::MovePoint && tool <= Tool::AddNode);
}
