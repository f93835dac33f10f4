// Selection changes of the document: selecting, unselecting, clearing, the
// highlighted inner element, and the z numbers that order elements (with
// which every element also gets an id).
//
// The marker set is not kept yet; the places where it joins are marked
// "Markers:".

#include "document/svgdocument.h"

#include "model/svgelementshape.h"
#include "model/svgelementtag.h"

void CSVGDocument::selectElement(CSVGElement *element, const QColor &color)
{
    Q_UNUSED(color); // Markers: the selected element is marked in this colour.
    if (!element || element->isLocked())
        return;
    m_selectionRect = QRectF();
    if (element->parent() != m_root) {
        // Markers: unmark the old highlighted element, mark this one in red.
        m_highlighted = element;
        for (CSVGElement *parent = element->parent();
             parent && parent->tagId() != CSVGElementTag::Svg && parent->isShape();
             parent = element->parent()) {
            element = parent;
        }
    }
    m_markerRefresh = true;
    if (m_selection.contains(element))
        return;
    element->releaseGraphics();
    element->emitChanged();
    m_selection.append(element);
    m_selectionRect = QRectF();
    emit selectionChanged();
}

void CSVGDocument::unselectElement(CSVGElement *element)
{
    if (!element)
        return;
    // Markers: unmark the element when it was selected or highlighted.
    m_selection.removeAll(element);
    if (m_highlighted == element)
        m_highlighted = nullptr;
    element->emitChanged();
    m_selectionRect = QRectF();
    m_markerRefresh = true;
}

void CSVGDocument::clearSelection()
{
    const QList<CSVGElement *> selection = std::exchange(m_selection, {});
    for (CSVGElement *element : selection)
        element->emitChanged();
    m_highlighted = nullptr;
    // Markers: delete every marker and forget the hot handle here.
    endTransformAction();
    m_markerRefresh = true;
    m_textCaretIndex = -1;
    m_selectionRect = QRectF();
    emit selectionChanged();
}

void CSVGDocument::clearHighlight()
{
    if (!m_highlighted)
        return;
    // Markers: unmark the highlighted element here.
    m_highlighted = nullptr;
    m_markerRefresh = true;
}

void CSVGDocument::refreshMarkers()
{
    // Markers: rebuild every marker here.
    m_markerRefresh = true;
}

void CSVGDocument::numberElements(CSVGElement *element, int &counter)
{
    if (!element)
        return;
    element->setZNumber(++counter);
    if (element->id().isEmpty())
        element->setAttribute(QStringLiteral("id"), newId(element->tagName()), false);
    for (CSVGElement *child : element->childElements())
        numberElements(child, counter);
}

void CSVGDocument::numberAll()
{
    int counter = 0;
    numberElements(m_root, counter);
}

CSVGElement *CSVGDocument::singleSelection(bool preferHighlighted) const
{
    if (m_selection.size() != 1)
        return nullptr;
    if (preferHighlighted && m_highlighted)
        return m_highlighted;
    return m_selection.constFirst();
}

QRectF CSVGDocument::selectionRect()
{
    if (m_selection.isEmpty() || !m_selectionRect.isEmpty())
        return m_selectionRect;
    for (CSVGElement *element : qAsConst(m_selection)) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        if (!shape)
            continue;
        const QRectF box = shape->bounds().toQRectF();
        if (m_selectionRect.isEmpty())
            m_selectionRect = box;
        else
            m_selectionRect |= box;
    }
    return m_selectionRect;
}
