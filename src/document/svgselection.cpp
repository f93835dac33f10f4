// Selection changes of the document: selecting, unselecting, clearing, the
// highlighted inner element, and the z numbers that order elements (with
// which every element also gets an id).
//
// Selected pieces are marked in the caller's colour and the clicked inner
// element in red; a deleted element is forgotten by forgetElement().

#include "document/svgdocument.h"

#include "document/pieceprefetch.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "platform/prefetch.h"

namespace {

// The piece an element belongs to: its outermost shape below an <svg>.
CSVGElement *pieceOf(CSVGElement *element)
{
    for (CSVGElement *parent = element->parent();
         parent && parent->tagId() != CSVGElementTag::Svg && parent->isShape();
         parent = element->parent()) {
        element = parent;
    }
    return element;
}

} // namespace

void CSVGDocument::selectElement(CSVGElement *element, const QColor &color)
{
    if (!element || element->isLocked())
        return;
    if (m_selectionDroppedDepth > 0) {
        CSVGElement *const piece = pieceOf(element);
        if (!isSelected(piece))
            piece->releaseGraphics();
        return;
    }
    m_selectionRect = QRectF();
    if (element->parent() != m_root) {
        if (m_highlighted)
            m_markers.unmark(m_highlighted);
        m_highlighted = element;
        m_markers.mark(element, Qt::red);
        element = pieceOf(element);
    }
    m_markers.mark(element, color);
    m_markerRefresh = true;
    if (isSelected(element))
        return;
    element->releaseGraphics();
    element->emitChanged();
    m_selectionInDrawingOrder = m_selection.isEmpty()
        || (m_selectionInDrawingOrder && m_selection.constLast()->zNumber() <= element->zNumber());
    m_selection.append(element);
    element->m_selected = true;
    m_selectionRect = QRectF();
    announceSelectionChanged();
}

void CSVGDocument::unselectElement(CSVGElement *element)
{
    if (!element)
        return;
    // Unmarked whenever it has a marker, not only when it was selected: a
    // highlighted or inner element must not leave a marker behind. While the
    // selection is being dropped the clear that follows takes every marker
    // and picked handle at once (a destroyed element still forgets its own).
    if (m_selectionDroppedDepth == 0) {
        m_markers.unmark(element);
        m_markers.forget(element);
    }
    // The list holds each element once; an unselected element needs no search.
    if (isSelected(element)) {
        element->m_selected = false;
        m_selection.removeOne(element);
    }
    if (m_highlighted == element)
        m_highlighted = nullptr;
    if (m_hotHandle.element == element)
        m_hotHandle = CSVGHandle();
    element->emitChanged();
    m_selectionRect = QRectF();
    m_markerRefresh = true;
}

void CSVGDocument::clearSelection()
{
    const QList<CSVGElement *> selection = m_selection.takeAll();
    m_selectionInDrawingOrder = true;
    // A few pieces ahead: the selection of a whole design lies scattered.
    Prefetch::walk(
        std::size_t(selection.size()), PiecePrefetch::Far,
        [&](std::size_t i) { Prefetch::write(selection.at(int(i))); },
        [&](std::size_t i) { unselectTakenPiece(selection.at(int(i))); });
    m_highlighted = nullptr;
    m_markers.clearAll();
    m_hotHandle = CSVGHandle();
    endTransformAction();
    m_markerRefresh = true;
    m_textCaretIndex = -1;
    m_selectionRect = QRectF();
    announceSelectionChanged();
}

void CSVGDocument::emptySelectionList()
{
    m_selection.clear();
    m_selectionInDrawingOrder = true;
}

void CSVGDocument::unselectTakenPiece(CSVGElement *piece)
{
    // What clearSelection() does to each piece of its list.
    piece->m_selected = false;
    piece->emitChanged();
}

void CSVGDocument::selectAll()
{
    if (!m_root)
        return;
    const RefreshBatch batch(this);
    clearSelection();
    // A copy of the list: selecting never changes the children.
    const QList<CSVGElement *> children = m_root->childElements();
    reserveSelection(children.size());
    Prefetch::walk(
        std::size_t(children.size()), PiecePrefetch::Far,
        [&](std::size_t i) {
            CSVGElement *const child = children.at(int(i));
            PiecePrefetch::fields(child);
        },
        [&](std::size_t i) {
            CSVGElement *const child = children.at(int(i));
            if (child->isShape())
                selectElement(child, Qt::green);
        });
    m_markerRefresh = true;
}

void CSVGDocument::clearHighlight()
{
    if (!m_highlighted)
        return;
    m_markers.unmark(m_highlighted);
    m_highlighted = nullptr;
    m_markerRefresh = true;
}

void CSVGDocument::refreshMarkers()
{
    m_markers.rebuildAll();
    m_markerRefresh = true;
}

CSVGDocument::RefreshBatch::RefreshBatch(CSVGDocument *document)
    : m_document(document)
{
    if (m_document)
        ++m_document->m_refreshBatchDepth;
}

CSVGDocument::RefreshBatch::~RefreshBatch()
{
    if (!m_document || --m_document->m_refreshBatchDepth > 0)
        return;
    if (std::exchange(m_document->m_renumberPending, false))
        m_document->numberAll();
    if (std::exchange(m_document->m_markerRefreshPending, false))
        m_document->refreshMarkers();
    if (std::exchange(m_document->m_selectionChangedPending, false))
        emit m_document->selectionChanged();
}

CSVGDocument::SelectionDropped::SelectionDropped(CSVGDocument *document)
    : m_document(document)
{
    if (m_document)
        ++m_document->m_selectionDroppedDepth;
}

CSVGDocument::SelectionDropped::~SelectionDropped()
{
    if (m_document)
        --m_document->m_selectionDroppedDepth;
}

void CSVGDocument::announceSelectionChanged()
{
    if (m_refreshBatchDepth > 0)
        m_selectionChangedPending = true;
    else
        emit selectionChanged();
}

void CSVGDocument::reserveSelection(int count)
{
    // A dropped selection takes nothing in.
    if (count <= 0 || m_selectionDroppedDepth > 0)
        return;
    m_selection.reserveMore(count);
    m_markers.reserveMore(std::size_t(count));
}

void CSVGDocument::remarkMoved(CSVGElement *element, const CSVGMatrix &before)
{
    const CSVGMatrix after = element->ctm();
    const bool translated = after.a == before.a && after.b == before.b && after.c == before.c
        && after.d == before.d;
    const QPointF offset(after.e - before.e, after.f - before.f);
    if (!translated || !m_markers.translateMarks(element, offset))
        m_markers.mark(element, Qt::green);
}

void CSVGDocument::elementChanged(const CSVGElement *element)
{
    if (m_selectionRect.isNull() || m_selection.isEmpty())
        return;
    // Selected pieces are children of the root; a change inside one changes it.
    for (const CSVGElement *e = element; e && e != m_root; e = e->parent()) {
        if (isSelected(e)) {
            m_selectionRect = QRectF();
            return;
        }
    }
}

void CSVGDocument::requestRenumber()
{
    if (m_refreshBatchDepth > 0)
        m_renumberPending = true;
    else
        numberAll();
}

void CSVGDocument::requestMarkerRefresh()
{
    // Every marker goes when the selection is cleared at the scope's end.
    if (m_selectionDroppedDepth > 0)
        return;
    if (m_refreshBatchDepth > 0)
        m_markerRefreshPending = true;
    else
        refreshMarkers();
}

namespace {

void numberSubtree(CSVGDocument &document, CSVGElement *element, int &counter)
{
    element->setZNumber(++counter);
    if (element->id().isEmpty())
        element->setAttribute(QStringLiteral("id"), document.newId(element->tagName()), false);
    // The members of a large group lie scattered: the ones a few on are
    // asked for while this one is numbered, their id's text (whether it is
    // empty) once their fields have come.
    const QList<CSVGElement *> &children = element->childElements();
    const int count = children.size();
    for (int i = 0; i < count; ++i) {
        if (i + ElementPrefetch::Far < count)
            ElementPrefetch::fields(children.at(i + ElementPrefetch::Far));
        if (i + ElementPrefetch::Near < count)
            ElementPrefetch::text(children.at(i + ElementPrefetch::Near)->id());
        numberSubtree(document, children.at(i), counter);
    }
}

} // namespace

void CSVGDocument::numberElements(CSVGElement *element, int &counter)
{
    if (!element)
        return;
    numberSubtree(*this, element, counter);
    noteOrderChange();
    // The selected pieces' new numbers may order them otherwise.
    if (!m_selection.isEmpty())
        m_selectionInDrawingOrder = false;
}

void CSVGDocument::numberAll()
{
    int counter = 0;
    numberElements(m_root, counter);
    m_numberedRevision = m_orderRevision;
}

void CSVGDocument::keepRestoredNumbering()
{
    m_renumberPending = false;
    m_numberedRevision = m_orderRevision;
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

void CSVGDocument::sortSelection(bool (*less)(CSVGElement *, CSVGElement *))
{
    m_selection.stableSort(less);
    m_selectionInDrawingOrder = m_selection.size() < 2;
}

void CSVGDocument::setSelectionOrder(const QList<CSVGElement *> &order)
{
    m_selection.assign(order);
    m_selectionInDrawingOrder = m_selection.size() < 2;
}
