// The document as the editor's state machine: left-button press, move and
// release in the current tool, panning, Escape and the tool switch, and the
// select-and-move tool itself. The drawing tools live in drawingtools.cpp,
// the node tools in nodepicking.cpp.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgelementactions.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The pointer must leave the press point by more than this in x or in y
// before a selection drag moves anything.
constexpr double kDragThreshold = 5.0;

int baseCursor(int tool)
{
    return tool >= Tool::Line && tool <= Tool::Pen ? CSVGDocument::CursorDraw
                                                   : CSVGDocument::CursorArrow;
}

} // namespace

void CSVGDocument::setGestureElement(CSVGElement *element, const CActionBase *addition)
{
    m_gestureElement = element;
    m_gestureAction = addition;
}

// --- Press, move, release ------------------------------------------------------------

int CSVGDocument::mousePress(const QPointF &received, bool modifier, bool alt)
{
    // A drag whose release never came lands where it was shown.
    if (!m_dragPending.isNull())
        endTransformAction();
    int cursor = baseCursor(m_currentTool);
    m_pressPoint = received;
    m_lastPoint = received;
    m_buttonDown = true;
    m_hotHandle = CSVGHandle();

    QPointF point = received;
    if (isSnapTool()) {
        m_snapHandle = snapTarget(point, false);
        if (m_snapHandle.index >= 0) {
            point = m_snapHandle.position;
            // The handle under the press is the one a node drag moves when
            // nothing is picked.
            m_hotHandle = m_snapHandle;
            cursor = CursorMove;
        }
    }
    m_dragStarted = false;
    m_dragOffset = QPointF();

    if (m_currentTool == Tool::Select)
        return selectToolPress(point, modifier);
    if (m_currentTool >= Tool::Line && m_currentTool <= Tool::PolygonDrawing)
        pressDrawingTool(point, alt);
    return cursor;
}

int CSVGDocument::mouseMove(const QPointF &received, bool ctrl, bool alt)
{
    int cursor = baseCursor(m_currentTool);
    QPointF point = received;
    if (isSnapTool()) {
        m_snapHandle = snapTarget(point, true);
        if (m_snapHandle.index >= 0) {
            point = m_snapHandle.position;
            cursor = CursorMove;
        } else if (m_currentTool == Tool::Pen) {
            QPointF probe = point;
            if (findOpenPathEnd(probe))
                cursor = CursorMove;
        }
    }

    if (!m_panning) {
        if (m_buttonDown && m_currentTool == Tool::MovePoint) {
            dragNodes(received, ctrl);
        } else if (m_buttonDown && m_currentTool == Tool::Select) {
            cursor = selectToolDrag(point, ctrl);
        } else if (m_buttonDown && m_currentTool >= Tool::Line && m_currentTool <= Tool::Ellipse) {
            reshapeDrawnShape(point, received, ctrl);
        } else if (m_currentTool == Tool::PolylineDrawing
                   || m_currentTool == Tool::PolygonDrawing) {
            moveTrailingVertex(point, ctrl, alt);
        } else if (m_currentTool == Tool::Select) {
            const CSVGElement *hit
                = elementAt(static_cast<int>(point.x()), static_cast<int>(point.y()));
            if (hit && hit->tagId() != CSVGElementTag::Text)
                cursor = CursorSelect;
        }
    }

    m_lastPoint = received;
    // A drag not yet written leaves every piece where it was: the box holds.
    if (m_dragPending.isNull())
        m_selectionRect = QRectF();
    announceSelectionChanged();
    return cursor;
}

int CSVGDocument::mouseRelease(const QPointF &point, bool ctrl)
{
    setNudgeOffset(QPointF());
    endTransformAction();
    m_bandActive = false;
    if (std::fabs(m_rubberBand.width()) >= 1.0 || std::fabs(m_rubberBand.height()) >= 1.0) {
        m_rubberBand = QRectF();
        m_markerRefresh = true;
    }
    m_hotHandle = CSVGHandle();
    if (m_currentTool == Tool::Select)
        selectToolRelease(point, ctrl);

    const int cursor = baseCursor(m_currentTool);
    if (m_currentTool == Tool::MovePoint)
        m_contentChanged = true;
    if (m_currentTool == Tool::PartialExpand)
        emit stateChanged();
    m_buttonDown = false;
    return cursor;
}

// --- Pan and Escape ----------------------------------------------------------------------

int CSVGDocument::beginPan(const QPointF &)
{
    m_panning = true;
    return CursorArrow;
}

int CSVGDocument::endPan(const QPointF &)
{
    m_panning = false;
    setNudgeOffset(QPointF());
    return CursorArrow;
}

int CSVGDocument::resetNudge()
{
    // Later moves hover: a drag under way lands where it was shown.
    landSelectionDrag();
    setNudgeOffset(QPointF());
    m_buttonDown = false;
    return CursorArrow;
}

// --- Tool switch ---------------------------------------------------------------------------

void CSVGDocument::setTool(int tool)
{
    if (tool == m_currentTool)
        return;
    const int old = m_currentTool;
    if (old == Tool::PolylineDrawing || old == Tool::PolygonDrawing)
        tidyTrailingVertex();
    switch (old) {
    case Tool::Line:
    case Tool::Rectangle:
    case Tool::Circle:
    case Tool::Ellipse:
    case Tool::PolylineDrawing:
    case Tool::PolygonDrawing:
    case Tool::Pen:
    case Tool::UnusedDrawing:
        removeDegenerateGesture();
        break;
    default:
        break;
    }
    // A gesture belongs to the tool it was drawn with.
    setGestureElement(nullptr, nullptr);
    m_currentTool = tool;
    emit toolChanged();
}

// --- Hits ------------------------------------------------------------------------------------

QList<CSVGElement *> CSVGDocument::elementsAt(const QPointF &point)
{
    QList<CSVGElement *> hits;
    if (!m_root)
        return hits;
    for (CSVGElement *child : m_root->childElements()) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        if (!shape || !shape->bounds().containsPoint(point))
            continue;
        QString id;
        if (shape->hitTest(point, id))
            hits.append(child);
    }
    return hits;
}

CSVGHandle CSVGDocument::snapTarget(const QPointF &point, bool moving) const
{
    // The point a drawing gesture drags must not snap to handles of its own
    // that follow the pointer or sit next to it: a line being dragged snaps
    // to none of its own ends, a polyline not to its trailing vertex.
    const CSVGElement *own = nullptr;
    int ownIndex = -1; // -1: every handle of own
    if (m_currentTool == Tool::Line && moving && m_buttonDown) {
        own = m_gestureElement;
    } else if (m_currentTool == Tool::PolylineDrawing && m_gestureElement) {
        if (const auto *poly = qobject_cast<const CSVGElementPolyline *>(m_gestureElement.data())) {
            own = poly;
            ownIndex = poly->points().size() - 1;
        }
    }
    const auto skipped = [&](const CSVGHandle &handle) {
        return own && handle.element == own && (ownIndex < 0 || handle.index == ownIndex)
            && handle.sub < 0;
    };
    const auto hit = [&](const CSVGHandle &handle) {
        return !skipped(handle) && std::fabs(handle.position.x() - point.x()) <= m_snapDistance
            && std::fabs(handle.position.y() - point.y()) <= m_snapDistance;
    };
    for (const auto &marker : m_markers.markers()) {
        const QVector<CSVGHandle> handles = marker->handles();
        if (handles.isEmpty())
            continue;
        // The newest node of a marker wins, as in the marker set's own search.
        if (hit(handles.constLast()))
            return handles.constLast();
        for (const CSVGHandle &handle : handles) {
            if (hit(handle))
                return handle;
        }
    }
    return CSVGHandle();
}

// --- Select and move (select tool) ---------------------------------------------------------

int CSVGDocument::selectToolPress(const QPointF &point, bool shift)
{
    m_reselect = false;
    m_bandActive = false;
    m_markerRefresh = true;
    QList<CSVGElement *> hits = elementsAt(point);
    // The smallest shape under the pointer comes first.
    std::stable_sort(hits.begin(), hits.end(), [](CSVGElement *a, CSVGElement *b) {
        return CSVGElementShape::boundsArea(a) < CSVGElementShape::boundsArea(b);
    });

    if (hits.isEmpty()) {
        // A press inside the selection's box keeps the selection for a drag.
        if (!m_selection.isEmpty() && m_selectionRect.isEmpty())
            selectionRect();
        if (m_selectionRect.contains(point))
            return CursorArrow;
        // A Shift drag from empty canvas adds what its band meets to the
        // selection, so the press must not drop what is selected.
        if (!shift)
            clearSelection();
        m_rubberBand = QRectF(point.x(), point.y(), 0.0, 0.0);
        m_bandActive = true;
        return CursorArrow;
    }

    if (!shift) {
        CSVGElement *first = hits.constFirst();
        if (m_selectedSet.contains(first))
            return CursorSelect;
        clearSelection();
        selectElement(first, Qt::green);
        return CursorArrow;
    }

    for (CSVGElement *hit : qAsConst(hits)) {
        if (m_selectedSet.contains(hit))
            m_reselect = true;
        else
            selectElement(hit, Qt::green);
    }
    return CursorSelect;
}

bool CSVGDocument::isDraggingSelection() const
{
    return m_buttonDown && m_currentTool == Tool::Select && m_dragStarted && !m_bandActive
        && !m_selection.isEmpty();
}

int CSVGDocument::selectToolDrag(const QPointF &point, bool ctrl)
{
    clearHighlight();
    if (!m_selection.isEmpty() && !m_bandActive) {
        if (!m_dragStarted) {
            if (std::fabs(point.x() - m_pressPoint.x()) <= kDragThreshold
                && std::fabs(point.y() - m_pressPoint.y()) <= kDragThreshold)
                return CursorSelect;
            m_dragStarted = true;
            // Asked once per drag: the design does not change while the
            // button is held, and the question walks the whole design.
            m_dragBlocked = hasTearLine();
        }
        if (m_dragBlocked)
            return CursorSelect;

        // The first moving step opens the one undo step of the drag; the
        // release closes it.
        beginTransformAction();
        QPointF delta = point - m_lastPoint;
        if (ctrl || m_orientationMode)
            delta = constrainDirection(m_lastPoint, point) - m_lastPoint;
        m_dragOffset += delta;
        // Nothing is written per step, which would cost every step as much
        // as the whole design: the canvas shows the pieces moved, and they
        // are written once when the drag ends.
        m_dragPending += delta;
        return CursorSelect;
    }

    // The document's own rubber band.
    m_rubberBand.setWidth(point.x() - m_pressPoint.x());
    m_rubberBand.setHeight(point.y() - m_pressPoint.y());
    m_markerRefresh = true;
    const RefreshBatch batch(this);
    clearSelection();
    const QList<CSVGElement *> inside = elementsInRect(m_rubberBand.normalized());
    for (CSVGElement *element : inside)
        selectElement(element, Qt::green);
    return CursorArrow;
}

void CSVGDocument::landSelectionDrag()
{
    const QPointF offset = std::exchange(m_dragPending, QPointF());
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

void CSVGDocument::selectToolRelease(const QPointF &point, bool ctrl)
{
    if (point != m_pressPoint) {
        m_contentChanged = true;
        return;
    }
    // Deselecting takes a Shift press on a selected element and a Ctrl
    // release on it without moving.
    CSVGElement *hit = elementAt(static_cast<int>(point.x()), static_cast<int>(point.y()));
    if (hit && ctrl && m_reselect && m_selectedSet.contains(hit))
        unselectElement(hit);
}
