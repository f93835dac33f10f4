// The editor's state machine over a document (whose pointer gesture it
// moves): left-button press, move and release in the current tool, panning, Escape and the tool
// switch, and the select-and-move tool itself. The drawing tools live in drawingtools.cpp, the node
// tools in nodepicking.cpp.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgelementactions.h"
#include "editing/arrowkeys.h"
#include "editing/drawingtools.h"
#include "editing/endsnapping.h"
#include "editing/geometryroutines.h"
#include "editing/handleediting.h"
#include "editing/nodepicking.h"
#include "editing/toolstatemachine.h"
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

// --- Press, move, release ------------------------------------------------------------

int ToolStateMachine::mousePress(CSVGDocument &doc, const QPointF &received, bool modifier,
                                 bool alt)
{
    // A drag whose release never came lands where it was shown.
    if (!doc.pointerGesture().dragPending.isNull())
        doc.endTransformAction();
    int cursor = baseCursor(doc.currentTool());
    doc.pointerGesture().pressPoint = received;
    doc.pointerGesture().lastPoint = received;
    doc.pointerGesture().buttonDown = true;
    doc.setHotHandle(CSVGHandle());

    QPointF point = received;
    if (doc.isSnapTool()) {
        doc.pointerGesture().snapHandle = snapTarget(doc, point, false);
        if (doc.pointerGesture().snapHandle.index >= 0) {
            point = doc.pointerGesture().snapHandle.position;
            // The handle under the press is the one a node drag moves when
            // nothing is picked.
            doc.setHotHandle(doc.pointerGesture().snapHandle);
            cursor = CSVGDocument::CursorMove;
        }
    }
    doc.pointerGesture().dragStarted = false;
    doc.pointerGesture().dragOffset = QPointF();

    if (doc.currentTool() == Tool::Select)
        return selectToolPress(doc, point, modifier);
    if (doc.currentTool() >= Tool::Line && doc.currentTool() <= Tool::PolygonDrawing)
        DrawingTools::pressDrawingTool(doc, point, alt);
    return cursor;
}

int ToolStateMachine::mouseMove(CSVGDocument &doc, const QPointF &received, bool ctrl, bool alt)
{
    int cursor = baseCursor(doc.currentTool());
    QPointF point = received;
    if (doc.isSnapTool()) {
        doc.pointerGesture().snapHandle = snapTarget(doc, point, true);
        if (doc.pointerGesture().snapHandle.index >= 0) {
            point = doc.pointerGesture().snapHandle.position;
            cursor = CSVGDocument::CursorMove;
        } else if (doc.currentTool() == Tool::Pen) {
            QPointF probe = point;
            if (EndSnapping::findOpenPathEnd(doc, probe))
                cursor = CSVGDocument::CursorMove;
        }
    }

    if (!doc.pointerGesture().panning) {
        if (doc.pointerGesture().buttonDown && doc.currentTool() == Tool::MovePoint) {
            NodePicking::dragNodes(doc, received, ctrl);
        } else if (doc.pointerGesture().buttonDown && doc.currentTool() == Tool::Select) {
            cursor = selectToolDrag(doc, point, ctrl);
        } else if (doc.pointerGesture().buttonDown && doc.currentTool() >= Tool::Line
                   && doc.currentTool() <= Tool::Ellipse) {
            DrawingTools::reshapeDrawnShape(doc, point, received, ctrl);
        } else if (doc.currentTool() == Tool::PolylineDrawing
                   || doc.currentTool() == Tool::PolygonDrawing) {
            DrawingTools::moveTrailingVertex(doc, point, ctrl, alt);
        } else if (doc.currentTool() == Tool::Select) {
            const CSVGElement *hit
                = doc.elementAt(static_cast<int>(point.x()), static_cast<int>(point.y()));
            if (hit && hit->tagId() != CSVGElementTag::Text)
                cursor = CSVGDocument::CursorSelect;
        }
    }

    doc.pointerGesture().lastPoint = received;
    // A drag not yet written leaves every piece where it was: the box holds.
    if (doc.pointerGesture().dragPending.isNull())
        doc.invalidateSelectionRect();
    doc.announceSelectionChanged();
    return cursor;
}

int ToolStateMachine::mouseRelease(CSVGDocument &doc, const QPointF &point, bool ctrl)
{
    ArrowKeys::setNudgeOffset(QPointF());
    doc.endTransformAction();
    doc.pointerGesture().bandActive = false;
    if (std::fabs(doc.pointerGesture().rubberBand.width()) >= 1.0
        || std::fabs(doc.pointerGesture().rubberBand.height()) >= 1.0) {
        doc.pointerGesture().rubberBand = QRectF();
        doc.setMarkerRefresh(true);
    }
    doc.setHotHandle(CSVGHandle());
    if (doc.currentTool() == Tool::Select)
        selectToolRelease(doc, point, ctrl);

    const int cursor = baseCursor(doc.currentTool());
    if (doc.currentTool() == Tool::MovePoint)
        doc.setContentChanged(true, false);
    if (doc.currentTool() == Tool::PartialExpand)
        emit doc.stateChanged();
    doc.pointerGesture().buttonDown = false;
    return cursor;
}

// --- Pan and Escape ----------------------------------------------------------------------

int ToolStateMachine::beginPan(CSVGDocument &doc, const QPointF &)
{
    doc.pointerGesture().panning = true;
    return CSVGDocument::CursorArrow;
}

int ToolStateMachine::endPan(CSVGDocument &doc, const QPointF &)
{
    doc.pointerGesture().panning = false;
    ArrowKeys::setNudgeOffset(QPointF());
    return CSVGDocument::CursorArrow;
}

int ToolStateMachine::resetNudge(CSVGDocument &doc)
{
    // Later moves hover: a drag under way lands where it was shown.
    doc.landSelectionDrag();
    ArrowKeys::setNudgeOffset(QPointF());
    doc.pointerGesture().buttonDown = false;
    return CSVGDocument::CursorArrow;
}

// --- Tool switch ---------------------------------------------------------------------------

void ToolStateMachine::setTool(CSVGDocument &doc, int tool)
{
    if (tool == doc.currentTool())
        return;
    const int old = doc.currentTool();
    if (old == Tool::PolylineDrawing || old == Tool::PolygonDrawing)
        DrawingTools::tidyTrailingVertex(doc);
    switch (old) {
    case Tool::Line:
    case Tool::Rectangle:
    case Tool::Circle:
    case Tool::Ellipse:
    case Tool::PolylineDrawing:
    case Tool::PolygonDrawing:
    case Tool::Pen:
    case Tool::UnusedDrawing:
        DrawingTools::removeDegenerateGesture(doc);
        break;
    default:
        break;
    }
    // A gesture belongs to the tool it was drawn with.
    doc.setGestureElement(nullptr, nullptr);
    doc.setCurrentTool(tool);
    emit doc.toolChanged();
}

// --- Hits ------------------------------------------------------------------------------------

QList<CSVGElement *> ToolStateMachine::elementsAt(CSVGDocument &doc, const QPointF &point)
{
    QList<CSVGElement *> hits;
    if (!doc.getRootElement())
        return hits;
    for (CSVGElement *child : doc.getRootElement()->childElements()) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        if (!shape || !shape->bounds().containsPoint(point))
            continue;
        QString id;
        if (shape->hitTest(point, id))
            hits.append(child);
    }
    return hits;
}

CSVGHandle ToolStateMachine::snapTarget(const CSVGDocument &doc, const QPointF &point, bool moving)
{
    // The point a drawing gesture drags must not snap to handles of its own
    // that follow the pointer or sit next to it: a line being dragged snaps
    // to none of its own ends, a polyline not to its trailing vertex.
    const CSVGElement *own = nullptr;
    int ownIndex = -1; // -1: every handle of own
    if (doc.currentTool() == Tool::Line && moving && doc.pointerGesture().buttonDown) {
        own = doc.pointerGesture().gestureElement;
    } else if (doc.currentTool() == Tool::PolylineDrawing && doc.pointerGesture().gestureElement) {
        if (const auto *poly = qobject_cast<const CSVGElementPolyline *>(
                doc.pointerGesture().gestureElement.data())) {
            own = poly;
            ownIndex = poly->points().size() - 1;
        }
    }
    const auto skipped = [&](const CSVGHandle &handle) {
        return own && handle.element == own && (ownIndex < 0 || handle.index == ownIndex)
            && handle.sub < 0;
    };
    const auto hit = [&](const CSVGHandle &handle) {
        return !skipped(handle) && std::fabs(handle.position.x() - point.x()) <= doc.snapDistance()
            && std::fabs(handle.position.y() - point.y()) <= doc.snapDistance();
    };
    for (const auto &marker : doc.markerSet().markers()) {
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

int ToolStateMachine::selectToolPress(CSVGDocument &doc, const QPointF &point, bool shift)
{
    doc.pointerGesture().reselect = false;
    doc.pointerGesture().bandActive = false;
    doc.setMarkerRefresh(true);
    QList<CSVGElement *> hits = elementsAt(doc, point);
    // The smallest shape under the pointer comes first.
    std::stable_sort(hits.begin(), hits.end(), [](CSVGElement *a, CSVGElement *b) {
        return CSVGElementShape::boundsArea(a) < CSVGElementShape::boundsArea(b);
    });

    if (hits.isEmpty()) {
        // A press inside the selection's box keeps the selection for a drag.
        if (doc.selectionRect().contains(point))
            return CSVGDocument::CursorArrow;
        // A Shift drag from empty canvas adds what its band meets to the
        // selection, so the press must not drop what is selected.
        if (!shift)
            doc.clearSelection();
        doc.pointerGesture().rubberBand = QRectF(point.x(), point.y(), 0.0, 0.0);
        doc.pointerGesture().bandActive = true;
        return CSVGDocument::CursorArrow;
    }

    if (!shift) {
        CSVGElement *first = hits.constFirst();
        if (doc.isSelected(first))
            return CSVGDocument::CursorSelect;
        doc.clearSelection();
        doc.selectElement(first, Qt::green);
        return CSVGDocument::CursorArrow;
    }

    for (CSVGElement *hit : qAsConst(hits)) {
        if (doc.isSelected(hit))
            doc.pointerGesture().reselect = true;
        else
            doc.selectElement(hit, Qt::green);
    }
    return CSVGDocument::CursorSelect;
}

int ToolStateMachine::selectToolDrag(CSVGDocument &doc, const QPointF &point, bool ctrl)
{
    doc.clearHighlight();
    if (!doc.getSelection().isEmpty() && !doc.pointerGesture().bandActive) {
        if (!doc.pointerGesture().dragStarted) {
            if (std::fabs(point.x() - doc.pointerGesture().pressPoint.x()) <= kDragThreshold
                && std::fabs(point.y() - doc.pointerGesture().pressPoint.y()) <= kDragThreshold)
                return CSVGDocument::CursorSelect;
            doc.pointerGesture().dragStarted = true;
            // Asked once per drag: the design does not change while the
            // button is held, and the question walks the whole design.
            doc.pointerGesture().dragBlocked = doc.hasTearLine();
        }
        if (doc.pointerGesture().dragBlocked)
            return CSVGDocument::CursorSelect;

        // The first moving step opens the one undo step of the drag; the
        // release closes it.
        doc.beginTransformAction();
        QPointF delta = point - doc.pointerGesture().lastPoint;
        if (ctrl || doc.isOrientationMode())
            delta = HandleEditing::constrainDirection(doc.pointerGesture().lastPoint, point)
                - doc.pointerGesture().lastPoint;
        doc.pointerGesture().dragOffset += delta;
        // Nothing is written per step, which would cost every step as much
        // as the whole design: the canvas shows the pieces moved, and they
        // are written once when the drag ends.
        doc.pointerGesture().dragPending += delta;
        return CSVGDocument::CursorSelect;
    }

    // The document's own rubber band.
    doc.pointerGesture().rubberBand.setWidth(point.x() - doc.pointerGesture().pressPoint.x());
    doc.pointerGesture().rubberBand.setHeight(point.y() - doc.pointerGesture().pressPoint.y());
    doc.setMarkerRefresh(true);
    const CSVGDocument::RefreshBatch batch(&doc);
    doc.clearSelection();
    const QList<CSVGElement *> inside
        = GeometryRoutines::elementsInRect(doc, doc.pointerGesture().rubberBand.normalized());
    for (CSVGElement *element : inside)
        doc.selectElement(element, Qt::green);
    return CSVGDocument::CursorArrow;
}

void ToolStateMachine::selectToolRelease(CSVGDocument &doc, const QPointF &point, bool ctrl)
{
    if (point != doc.pointerGesture().pressPoint) {
        doc.setContentChanged(true, false);
        return;
    }
    // Deselecting takes a Shift press on a selected element and a Ctrl
    // release on it without moving.
    CSVGElement *hit = doc.elementAt(static_cast<int>(point.x()), static_cast<int>(point.y()));
    if (hit && ctrl && doc.pointerGesture().reselect && doc.isSelected(hit))
        doc.unselectElement(hit);
}
