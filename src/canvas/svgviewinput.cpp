// Mouse, wheel and key input of the canvas: the view's own gesture aids
// (rubber band, measuring line, mirror and split axis, move-point curve, pen
// preview, rotation, pan) and the forwarding to the document's tools.

#include "canvas/svgview.h"

#include "canvas/canvashost.h"
#include "canvas/dialoglauncher.h"
#include "canvas/piecelayer.h"
#include "canvas/selectrubberband.h"
#include "canvas/svgcurveitem.h"
#include "canvas/svgpathitem.h"
#include "canvas/svgruleritem.h"
#include "canvas/svgscene.h"
#include "document/toolnumbers.h"
#include "editing/arrowkeys.h"
#include "editing/curvetools.h"
#include "editing/geometryroutines.h"
#include "editing/handleediting.h"
#include "editing/linesplit.h"
#include "editing/nodepicking.h"
#include "editing/pentool.h"
#include "editing/pickedpointcommands.h"
#include "editing/toolstatemachine.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "model/svgpathseg.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QGraphicsLineItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPen>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cfloat>
#include <cmath>

namespace {

// One notch of the wheel zooms in by this factor (the reciprocal of kZoomOut).
constexpr double kZoomIn = 1.122208506340478;
constexpr double kZoomOut = 0.8911;
// Qt gives wheel angles in eighths of a degree, so 120 is one usual step of 15 degrees.
constexpr int kNotch = 120;

// The point that tells the pen tool to put back the path of the last press.
const QPointF kRestorePoint(DBL_MAX, DBL_MAX);

// Asks the application for the keys held now, because the forwarding methods get only a scene
// point and no event to read modifiers from.
bool held(Qt::KeyboardModifier key)
{
    return QGuiApplication::keyboardModifiers().testFlag(key);
}

// Tests each axis by itself, so the reach is a square with its border included: with distance 1,
// an offset of (0.9, 0.9) passes although it is about 1.27 away.
bool withinInBoth(const QPointF &a, const QPointF &b, double distance)
{
    return std::abs(a.x() - b.x()) <= distance && std::abs(a.y() - b.y()) <= distance;
}

// The start of the pen path: the end of its first segment (the move).
bool penStart(CSVGElement *element, QPointF &start)
{
    // The cast gives null for a null element as well as for one of another kind. In each false
    // case start is left as the caller had it.
    auto *path = qobject_cast<CSVGElementPath *>(element);
    if (!path || path->segmentCount() == 0)
        return false;
    const CSVGPathSeg *first = path->segment(0);
    start = QPointF(first->x, first->y);
    return true;
}

} // namespace

CSVGView::DialogSlot::~DialogSlot()
{
    // The slot owns its dialog. Deleting null does nothing, so an empty slot needs no check.
    delete dialog.data();
}

// --- Mouse -------------------------------------------------------------------------

void CSVGView::mousePressEvent(QMouseEvent *event)
{
    // Sets the snap distance to one screen pixel in scene units: at zoom 4 it is 0.25. With a zoom
    // near zero the division is skipped and the earlier distance stays in force.
    const double zoom = zoomFactor();
    if (std::abs(zoom) > 1e-5)
        m_document.setSnapDistance(1.0 / zoom);
    const QPointF p = mapToScene(event->pos());

    switch (event->button()) {
    case Qt::LeftButton:
        // The left button returns at once because leftPress accepts the event and calls the base
        // class itself where that is wanted; the other buttons share the calls below the switch.
        leftPress(event, p);
        return;
    case Qt::RightButton:
        rightPress(event->pos(), p);
        break;
    case Qt::MiddleButton:
        if (!m_document.hasTearLine()) {
            m_panning = true;
            // Kept in view pixels, since mouseMoveEvent pans by moving the scroll bars pixel by
            // pixel. The document gets the scene point instead.
            m_lastPos = event->pos();
            panStartToDocument(p);
        }
        break;
    default:
        break;
    }
    QGraphicsView::mousePressEvent(event);
    event->accept();
}

void CSVGView::leftPress(QMouseEvent *event, const QPointF &p)
{
    // Set before the early returns below, so that wheelEvent refuses to zoom while the button is
    // down. The press position stays in pixels as the fixed corner of the rubber band.
    m_leftDown = true;
    m_pressPos = event->pos();

    // While a position is being picked for the open text dialog, the press only hands over the
    // point and ends the picking; no tool sees it.
    if (m_pickingPosition && m_textDialog.dialog) {
        DialogLauncher::current().setTextDialogPosition(*m_textDialog.dialog, p);
        m_pickingPosition = false;
        event->accept();
        return;
    }

    const int tool = m_document.currentTool();
    bool nodeHit = false;
    if (tool == Tool::MovePoint) {
        const CSVGHandle hit = HandleEditing::hitNode(m_document, p);
        // Both indices negative means that no node was hit, so the press can take hold of a
        // segment instead. The guide gets exactly three points (start, centre, end), which
        // mouseMoveEvent checks for before it drags the middle one. The document is not told of
        // this press; the release applies the finished guide.
        if (hit.index < 0 && hit.sub < 0) {
            const QLineF segment = HandleEditing::nearestSegment(m_document, p);
            if (!segment.isNull()) {
                deleteCurveItem();
                m_curveItem = new SVGCurveItem(this);
                QPainterPath guide(segment.p1());
                guide.lineTo(segment.center());
                guide.lineTo(segment.p2());
                m_curveItem->setPath(guide);
                QPen pen = m_curveItem->pen();
                const double zoom = zoomFactor();
                // One pixel wide at the current zoom, for example 0.5 at zoom 2. Width 0 makes a
                // cosmetic pen, which Qt draws one pixel wide at any scale.
                pen.setWidthF(std::abs(zoom) > 1e-5 ? 1.0 / zoom : 0.0);
                pen.setColor(Qt::green);
                pen.setStyle(Qt::DashDotDotLine);
                m_curveItem->setPen(pen);
                m_scene->addItem(m_curveItem);
                event->accept();
                return;
            }
        } else {
            nodeHit = true;
        }
    }

    // With the select tool, a band starts only outside the selection, so that a press inside it
    // reaches the document without one. A pick tool starts a band unless it is AddNode or the
    // press hit a node, which is looked up for MovePoint alone.
    const bool bandTool = (tool == Tool::Select && !m_document.selectionRect().contains(p))
        || (CSVGDocument::isPickTool(tool) && tool != Tool::AddNode && !nodeHit);
    if (bandTool) {
        if (!m_rubberBand) {
            // In the viewport, whose coordinates the mouse events and
            // mapToScene use.
            m_rubberBand = new SelectRubberBand(viewport());
            m_rubberBand->setGeometry(QRect(m_pressPos, QSize()));
            m_rubberBand->show();
        }
    } else {
        switch (tool) {
        case Tool::Measure:
            // Measuring takes two presses: the first starts a line of zero length, the second
            // moves it to the list of kept rulers and clears the pointer, so that a third press
            // starts a new one.
            if (m_currentRuler) {
                m_rulers.append(m_currentRuler);
                m_currentRuler = nullptr;
            } else {
                m_currentRuler = new CSVGRulerItem(this, QLineF(p, p));
                m_scene->addItem(m_currentRuler);
            }
            break;
        case Tool::Mirror:
        case Tool::Split:
            // The axis also takes two presses. The first sets both ends to the same point, mouse
            // moves pull the second end, and the next press takes its own position as the end
            // before the shape is mirrored or split.
            if (!m_axisLine) {
                m_axisLine = new QGraphicsLineItem(QLineF(p, p));
                QPen pen;
                pen.setWidth(0);
                m_axisLine->setPen(pen);
                m_scene->addItem(m_axisLine);
            } else {
                QLineF axis = m_axisLine->line();
                axis.setP2(p);
                if (tool == Tool::Mirror)
                    CurveTools::mirrorCopy(m_document, axis);
                else
                    LineSplit::splitShape(m_document, axis);
                deleteAxisLine();
                repaint();
            }
            break;
        case Tool::Pen:
            penPress(p);
            break;
        case Tool::AddNode:
            HandleEditing::insertVertex(m_document, p);
            repaint();
            break;
        case Tool::PastePlacement:
            // Places the copy here and ends in tool 0; the press then selects.
            pasteToolPress(p);
            break;
        default:
            break;
        }
    }
    // A large paste is still being read: the press is the paste's alone,
    // and the canvas takes nothing more until it is in.
    if (isBusy()) {
        // Its release goes to a closed canvas.
        m_leftDown = false;
        event->accept();
        return;
    }

    // Comes after the view's own aid is set up. pressToDocument reads the current tool again,
    // because a case above can have changed it.
    pressToDocument(p);
    QGraphicsView::mousePressEvent(event);
    // The canvas took the press even when no item wanted it.
    event->accept();
}

void CSVGView::penPress(const QPointF &pressed)
{
    QPointF p = pressed;
    // A path is already under way, so this press adds a node. Near the start it is moved exactly
    // onto it, so that the path can close: with start (10, 10) and snap distance 0.5, a press at
    // (10.4, 9.7) becomes (10, 10).
    if (m_penItem && m_penPath) {
        QPointF start;
        if (penStart(m_penPath.get(), start) && withinInBoth(p, start, m_document.snapDistance()))
            p = start;
        PenTool::appendPathNode(m_document, m_penPath.get(), p);
        m_penItem->pathChanged();
        // The end is now fixed by a press. Only a later mouse move marks it as rubber again, and
        // endToolOnRightRelease removes the last segment only in that state.
        m_penItem->setRubber(false);
        if (PenTool::isPathClosing(m_document, m_penPath.get()))
            finishPenPath();
        return;
    }

    const CSVGHandle hit = HandleEditing::hitNode(m_document, p);
    // A new path begins exactly on an existing node when the press hit one, otherwise at the
    // pressed point.
    const QPointF q = hit.index >= 0 ? hit.position : p;
    std::unique_ptr<CSVGElement> element = m_document.createElement(QStringLiteral("path"));
    auto *path = qobject_cast<CSVGElementPath *>(element.get());
    if (!path)
        return;
    path->moveTo(q.x(), q.y());
    // A line of zero length gives the path a second segment from the start, ready to be pulled by
    // the mouse.
    path->lineTo(q.x(), q.y());
    path->setAttribute(QStringLiteral("d"), path->pathData(), true);
    // Ownership moves to the view here. The raw pointer stays valid, since moving a unique_ptr
    // does not move the element it points to.
    m_penPath = std::move(element);
    m_penItem = new SVGPathItem(this, path, false);
    m_scene->addItem(m_penItem);
}

void CSVGView::finishPenPath()
{
    // The document keeps the path when it is long enough; otherwise it goes.
    if (m_penPath)
        PenTool::finishPath(m_document, m_penPath);
    m_penPath.reset();
    // Deleting a graphics item also takes it out of its scene. The null pointer afterwards tells
    // the other pen code that no path is under way.
    delete m_penItem;
    m_penItem = nullptr;
}

void CSVGView::rightPress(const QPoint &pos, const QPointF &p)
{
    switch (m_document.currentTool()) {
    case Tool::PartialExpand:
        NodePicking::partialExpand(m_document, m_pickedRegion, m_partialExpandDistance);
        // Emptied after use, because mouseReleaseEvent unites each new pick with this region and
        // the next expansion would otherwise include the old one.
        m_pickedRegion = QPainterPath();
        repaint();
        break;
    case Tool::CutCurve:
        PickedPointCommands::cutCurve(m_document);
        repaint();
        break;
    case Tool::DeletePoints:
        PickedPointCommands::deletePoints(m_document);
        repaint();
        break;
    case Tool::DeleteFeature:
        PickedPointCommands::deleteFeature(m_document);
        repaint();
        break;
    case Tool::Split:
        // With the axis begun, the right button completes the split just as a second left press
        // does; without one it has nothing to cut along.
        if (m_axisLine) {
            QLineF axis = m_axisLine->line();
            axis.setP2(p);
            LineSplit::splitShape(m_document, axis);
            deleteAxisLine();
            repaint();
        }
        break;
    case Tool::AddNode:
        ToolStateMachine::setTool(m_document, Tool::Select);
        break;
    default: {
        m_lastPos = pos;
        m_rotating = true;
        // Rotation turns about the centre of the box around all displayed shapes selected. Boxes
        // spanning x 0 to 10 and 20 to 40 unite to 0 to 40, so the pivot is at x 20. With no such
        // shape the box stays null and the pivot is the origin.
        QRectF box;
        for (CSVGElement *element : m_document.getSelection()) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(element);
            if (!shape || !shape->isDisplayed())
                continue;
            const QRectF bounds = shape->bounds().toQRectF();
            box = box.isNull() ? bounds : box.united(bounds);
        }
        m_rotationPivot = box.center();
        break;
    }
    }
}

void CSVGView::mouseMoveEvent(QMouseEvent *event)
{
    const double zoom = zoomFactor();
    if (std::abs(zoom) > 1e-5)
        m_document.setSnapDistance(1.0 / zoom);
    QPointF p = mapToScene(event->pos());
    const int tool = m_document.currentTool();

    if ((tool == Tool::Select || CSVGDocument::isPickTool(tool)) && m_leftDown && m_rubberBand) {
        // Normalizing lets the band be drawn in any direction, also up and to the left of the
        // press.
        m_rubberBand->setGeometry(QRect(m_pressPos, event->pos()).normalized());
    } else if (tool == Tool::Select && m_rotating) {
        const QPointF a = mapToScene(m_lastPos);
        // The angle covers only the step since the last move, so m_lastPos must advance each time
        // or earlier steps would be counted again. The last argument stays false during the drag;
        // endToolOnRightRelease passes true once, with angle 0.
        const double angle = QLineF(p, m_rotationPivot).angleTo(QLineF(a, m_rotationPivot));
        m_document.rotateSelection(angle, m_rotationPivot, false);
        m_lastPos = event->pos();
        repaint();
    } else if (tool == Tool::MovePoint && m_curveItem) {
        const QPainterPath old = m_curveItem->path();
        if (old.elementCount() == 3) {
            QPainterPath guide(QPointF(old.elementAt(0).x, old.elementAt(0).y));
            guide.lineTo(p);
            guide.lineTo(QPointF(old.elementAt(2).x, old.elementAt(2).y));
            m_curveItem->setPath(guide);
        }
    } else if (tool == Tool::Measure) {
        if (m_currentRuler) {
            QLineF line = m_currentRuler->line();
            // Ctrl or the document's orientation mode limits the direction of the ruler; otherwise
            // its end follows the pointer freely.
            line.setP2((event->modifiers() & Qt::ControlModifier) || m_document.isOrientationMode()
                           ? HandleEditing::constrainDirection(line.p1(), p)
                           : p);
            m_currentRuler->setLine(line);
            m_currentRuler->update();
        }
    } else if (tool == Tool::Mirror || tool == Tool::Split) {
        if (m_axisLine) {
            QLineF axis = m_axisLine->line();
            axis.setP2(p);
            m_axisLine->setLine(axis);
        }
    } else if (m_panning) {
        // The bars move against the pointer so that the picture follows it: going from x 100 to
        // 110 lowers the horizontal value by 10.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                        + (m_lastPos.x() - event->pos().x()));
        verticalScrollBar()->setValue(verticalScrollBar()->value()
                                      + (m_lastPos.y() - event->pos().y()));
        m_lastPos = event->pos();
    } else if (tool == Tool::PastePlacement) {
        pasteToolMove(p);
    } else {
        if (tool == Tool::Pen && m_penItem && m_penPath) {
            QPointF start;
            // Makes the same test as penPress, so the cursor and the preview show beforehand that
            // a click here lands on the start. The snapped point is also what moveToDocument
            // receives.
            if (penStart(m_penPath.get(), start)
                && withinInBoth(p, start, m_document.snapDistance())) {
                setCursorCode(CSVGDocument::CursorMove);
                p = start;
            } else {
                setCursorCode(CSVGDocument::CursorSelect);
            }
            PenTool::dragPathNode(m_document, m_penPath.get(), p);
            m_penItem->setRubber(true);
            m_penItem->pathChanged();
            m_scene->update();
        }
        moveToDocument(p);
    }
    QGraphicsView::mouseMoveEvent(event);
}

void CSVGView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF p = mapToScene(event->pos());
    const int tool = m_document.currentTool();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Dragged pieces float over the picture until a paint lands them.
    if (m_pieceLayer->isFloating())
        viewport()->update();

    if (tool == Tool::Select && m_rubberBand) {
        const QRectF r = rubberBandSceneRect();
        // An empty band, as a plain click leaves, does not touch the selection here. A real one
        // replaces it, or adds to it with Shift.
        if (!r.isEmpty()) {
            const CSVGDocument::RefreshBatch batch(&m_document);
            if (!shift)
                m_document.clearSelection();
            for (CSVGElement *element : GeometryRoutines::elementsInRect(m_document, r)) {
                m_document.selectElement(element, Qt::green);
                element->emitChanged();
            }
        }
        deleteRubberBand();
    } else if (tool == Tool::MovePoint && m_curveItem) {
        // Copied before the item that holds it is deleted.
        const QPainterPath guide = m_curveItem->path();
        deleteCurveItem();
        CurveTools::applySegmentCurve(m_document, guide);
    } else if (CSVGDocument::isPickTool(tool) && m_rubberBand) {
        const QRectF r = rubberBandSceneRect();
        m_pickedRegion = m_pickedRegion.united(NodePicking::pickNodes(m_document, r, shift));
        deleteRubberBand();
    }

    switch (event->button()) {
    case Qt::LeftButton:
        releaseToDocument(p);
        m_leftDown = false;
        break;
    case Qt::RightButton:
        // Must run before the flag is cleared, since it looks at m_rotating to decide whether a
        // rotation has to be completed.
        endToolOnRightRelease();
        m_rotating = false;
        break;
    case Qt::MiddleButton:
        panEndToDocument(p);
        m_panning = false;
        break;
    default:
        break;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

QRectF CSVGView::rubberBandSceneRect() const
{
    if (!m_rubberBand)
        return QRectF();
    return mapToScene(m_rubberBand->geometry()).boundingRect();
}

void CSVGView::deleteRubberBand()
{
    // Deleting null is harmless. The pointer must be null afterwards, because press, move and
    // release take a set pointer as a band in progress.
    delete m_rubberBand;
    m_rubberBand = nullptr;
}

void CSVGView::deleteCurveItem()
{
    delete m_curveItem;
    m_curveItem = nullptr;
}

void CSVGView::deleteAxisLine()
{
    delete m_axisLine;
    m_axisLine = nullptr;
}

// --- Wheel and keys ------------------------------------------------------------------

void CSVGView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // The gestures keep positions in view pixels, which would stand for other scene points after a
    // zoom, so the wheel is ignored until they end.
    if (m_panning || m_leftDown || m_rotating)
        return;
    // Division drops partial notches: 360 gives 3 and zooms by about 1.41, -240 gives -2 and zooms
    // by about 0.79, and 60 gives 0 and does nothing.
    const int notches = event->angleDelta().y() / kNotch;
    if (notches == 0)
        return;
    const double factor = notches > 0 ? std::pow(kZoomIn, notches) : std::pow(kZoomOut, -notches);
    zoomBy(factor, factor, event->position().toPoint());
}

bool CSVGView::event(QEvent *event)
{
    // Key presses are taken before the base class sees them, so arrows do not scroll the view and
    // Tab does not move the focus. All are accepted, known or not, and so do not pass on to the
    // parent widget.
    if (event->type() != QEvent::KeyPress)
        return QGraphicsView::event(event);
    handleKey(static_cast<QKeyEvent *>(event));
    repaint();
    event->accept();
    return true;
}

void CSVGView::handleKey(QKeyEvent *event)
{
    const int tool = m_document.currentTool();
    const int key = event->key();
    bool caretMoved = false;
    if (key == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        m_document.selectAll();
        repaint();
    } else if (key == Qt::Key_Escape) {
        ToolStateMachine::resetNudge(m_document);
        if (tool == Tool::Pen && m_penItem) {
            // The path of the last press is put back first, so that the part only following the
            // pointer is not kept when the path is finished.
            if (m_penPath)
                PenTool::dragPathNode(m_document, m_penPath.get(), kRestorePoint);
            finishPenPath();
        }
        setDrawTool(Tool::Select);
    } else if (key == Qt::Key_Left) {
        caretMoved = ArrowKeys::OnKeyLeft(m_document);
    } else if (key == Qt::Key_Up) {
        caretMoved = ArrowKeys::OnKeyUp(m_document);
    } else if (key == Qt::Key_Right) {
        caretMoved = ArrowKeys::OnKeyRight(m_document);
    } else if (key == Qt::Key_Down) {
        caretMoved = ArrowKeys::OnKeyDown(m_document);
    }
    if (caretMoved)
        m_lastBlink = QDateTime::currentMSecsSinceEpoch();

    // Asked again instead of using the value from above, because Escape may have changed the tool.
    if (m_document.currentTool() == Tool::MovePoint) {
        const QPointF offset = ArrowKeys::nudgeOffset();
        const int unit = CSVGConfig::unit();
        const QString text = QStringLiteral("%1,%2").arg(
            CSVGConfig::lengthText(offset.x(), true, unit, 3).trimmed(),
            CSVGConfig::lengthText(offset.y(), true, unit, 3).trimmed());
        QToolTip::showText(QCursor::pos(), text, this);
    }
    if (m_host)
        m_host->updateActions();
}

// --- Forwarding to the document --------------------------------------------------------

void CSVGView::pressToDocument(const QPointF &scenePoint)
{
    QMutexLocker lock(&m_viewMutex);
    const int tool = m_document.currentTool();
    if (tool == Tool::Text)
        return;
    // Shift is the modifier for selecting and for deleting features, Ctrl for the other tools.
    const bool modifier = tool == Tool::Select || tool == Tool::DeleteFeature
        ? held(Qt::ShiftModifier)
        : held(Qt::ControlModifier);
    setCursorCode(
        ToolStateMachine::mousePress(m_document, scenePoint, modifier, held(Qt::AltModifier)));
    if (m_host)
        m_host->updateActions();
}

void CSVGView::releaseToDocument(const QPointF &scenePoint)
{
    QMutexLocker lock(&m_viewMutex);
    const int code
        = ToolStateMachine::mouseRelease(m_document, scenePoint, held(Qt::ControlModifier));
    repaint();
    setCursorCode(code);
    if (m_host)
        m_host->updateActions();
}

void CSVGView::moveToDocument(const QPointF &scenePoint)
{
    QMutexLocker lock(&m_viewMutex);
    const int code = ToolStateMachine::mouseMove(m_document, scenePoint, held(Qt::ControlModifier),
                                                 held(Qt::AltModifier));
    // Read after the move was handled, so that the size fields show the selection as the move left
    // it.
    const QRectF selection = m_document.selectionRect();
    if (m_host)
        m_host->updateSizeFields(selection.width(), selection.height());
    setCursorCode(code);
    if (m_host)
        m_host->showPosition(scenePoint);
}

void CSVGView::panStartToDocument(const QPointF &scenePoint)
{
    setCursorCode(ToolStateMachine::beginPan(m_document, scenePoint));
}

void CSVGView::panEndToDocument(const QPointF &scenePoint)
{
    setCursorCode(ToolStateMachine::endPan(m_document, scenePoint));
}

void CSVGView::endToolOnRightRelease()
{
    QMutexLocker lock(&m_viewMutex);
    const int tool = m_document.currentTool();
    if (tool == Tool::Pen && m_penItem) {
        if (auto *path = qobject_cast<CSVGElementPath *>(m_penPath.get())) {
            path->setProperty("last_press_data", path->pathData());
            PenTool::dragPathNode(m_document, path, kRestorePoint);
            // While the end is rubber, the last segment is only the preview behind the pointer, so
            // it is removed. The "d" attribute is then written again to agree with the segments.
            if (CSVGPathSeg *last = path->segmentFromEnd(0); last && m_penItem->isRubber()) {
                path->removeSegment(last);
                path->setAttribute(QStringLiteral("d"), path->pathData(), true);
            }
        }
        finishPenPath();
    } else if (tool == Tool::Select && m_rotating) {
        m_document.rotateSelection(0.0, m_rotationPivot, true);
        repaint();
    } else {
        ToolStateMachine::resetNudge(m_document);
    }
    // Whichever branch ran, releasing the right button returns to the select tool.
    ToolStateMachine::setTool(m_document, Tool::Select);
    setCursor(Qt::ArrowCursor);
}
