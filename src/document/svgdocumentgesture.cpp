// The pointer gesture the document keeps for the editing tools: the shape a
// drawing gesture made, and the drag of the selection, which lands (is
// written into its pieces) when its undo step ends.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include <utility>

void CSVGDocument::setGestureElement(CSVGElement *element, const CActionBase *addition)
{
    m_gesture.gestureElement = element;
    m_gesture.gestureAction = addition;
}

bool CSVGDocument::isDraggingSelection() const
{
    return m_gesture.buttonDown && m_currentTool == Tool::Select && m_gesture.dragStarted
        && !m_gesture.bandActive && !m_selection.isEmpty();
}

void CSVGDocument::landSelectionDrag()
{
    const QPointF offset = std::exchange(m_gesture.dragPending, QPointF());
    if (offset.isNull())
        return;
    const CSVGMatrix move = CSVGMatrix::translation(offset.x(), offset.y());
    const QList<CSVGElement *> selection = m_selection;
    for (CSVGElement *element : selection) {
        const CSVGMatrix before = element->ctm();
        element->setAttribute(QStringLiteral("transform"), element->combinedMatrix(move).toString(),
                              true);
        element->updateCTM(nullptr, true);
        remarkMoved(element, before);
    }
    m_selectionRect = QRectF();
}
