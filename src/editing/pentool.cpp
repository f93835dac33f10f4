// The pen tool: a path drawn node by node, with smooth curves pulled out by
// dragging, ended by closing on itself or on open outline ends, then joined
// with the outlines it touches.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgdatarepair.h"
#include "document/svgelementactions.h"
#include "document/svgoverlapcheck.h"
#include "editing/endsnapping.h"
#include "editing/handleediting.h"
#include "editing/pentool.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementpath.h"

#include <QLineF>
#include <QVariant>

#include <cfloat>
#include <cmath>

namespace {

const char *const LastPressData = "last_press_data";

// Two control points closer than this count as one: the segment then
// leaves its end straight.
constexpr double ContinuationTolerance = 0.001;

CSVGElementPath *asPath(CSVGElement *element)
{
    if (!element || element->tagName() != QLatin1String("path"))
        return nullptr;
    return qobject_cast<CSVGElementPath *>(element);
}

CSVGPathSegCurvetoCubic *asCubic(CSVGPathSeg *segment)
{
    if (!segment || segment->type() != CSVGPathSegType::CurvetoCubic)
        return nullptr;
    return static_cast<CSVGPathSegCurvetoCubic *>(segment);
}

bool isLineto(const CSVGPathSeg *segment)
{
    return segment && segment->type() == CSVGPathSegType::Lineto;
}

QPointF endOf(const CSVGPathSeg *segment)
{
    return QPointF(segment->x, segment->y);
}

QPointF mirrored(const QPointF &point, const QPointF &centre)
{
    return 2 * centre - point;
}

// Escape and the right button hand over this point to put back the path of
// the last press.
bool isRestoreSignal(const QPointF &point)
{
    return std::abs(point.x() - DBL_MAX) <= 1e-5;
}

// The element's matrix, or the identity when it cannot be inverted.
CSVGMatrix invertibleCtm(const CSVGElement *element)
{
    const CSVGMatrix ctm = element->ctm();
    return ctm.isInvertible() ? ctm : CSVGMatrix();
}

// Document coordinates to the path's own.
QPointF toUser(const CSVGElement *element, const QPointF &point)
{
    CSVGMatrix inverse = invertibleCtm(element);
    return inverse.invert() ? inverse.map(point) : point;
}

QPointF toDocument(const CSVGElement *element, const QPointF &point)
{
    return invertibleCtm(element).map(point);
}

// Appends the segment that follows previous towards point: a cubic leaving
// previous's end along its outgoing handle when previous is a curve with two
// distinct control points, else a straight line.
CSVGPathSeg *appendContinuation(CSVGElementPath *path, CSVGPathSeg *previous, const QPointF &point)
{
    const CSVGPathSegCurvetoCubic *cubic = asCubic(previous);
    if (!cubic || (std::abs(cubic->x1 - cubic->x2) < ContinuationTolerance
                   && std::abs(cubic->y1 - cubic->y2) < ContinuationTolerance)) {
        return path->lineTo(point.x(), point.y());
    }
    const QPointF first = mirrored(QPointF(cubic->x2, cubic->y2), endOf(cubic));
    return path->curveTo(first.x(), first.y(), point.x(), point.y(), point.x(), point.y());
}

void writePathData(CSVGElementPath *path)
{
    path->setAttribute(QStringLiteral("d"), path->pathData(), true);
}

bool within(const QPointF &a, const QPointF &b, double tolerance)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}

} // namespace

void PenTool::appendPathNode(CSVGDocument &doc, CSVGElement *element, const QPointF &point)
{
    doc.setContentChanged(true, false);
    CSVGElementPath *path = asPath(element);
    if (!path)
        return;
    QPointF p = toUser(path, point);

    path->removeSegment(path->segmentFromEnd(0));
    CSVGPathSeg *last = path->segmentFromEnd(0);
    if (doc.isOrientationMode() && last)
        p = HandleEditing::constrainDirection(endOf(last), p);

    CSVGPathSeg *fixed = appendContinuation(path, last, p);
    appendContinuation(path, fixed, p);

    const QString data = path->pathData();
    path->setProperty(LastPressData, data);
    path->setAttribute(QStringLiteral("d"), data, true);
}

void PenTool::dragPathNode(CSVGDocument &doc, CSVGElement *element, const QPointF &point)
{
    doc.setContentChanged(true, false);
    CSVGElementPath *path = asPath(element);
    if (!path)
        return;

    if (isRestoreSignal(point)) {
        // An unset property restores an empty path: after the first press
        // alone there is no node to keep.
        path->setAttribute(QStringLiteral("d"), path->property(LastPressData).toString(), true);
        doc.markerSet().update(path, -1);
        return;
    }
    QPointF p = toUser(path, point);

    if (doc.isButtonDown()) {
        // The node placed by the last press gets symmetric handles.
        if (isLineto(path->segmentFromEnd(1))) {
            const QPointF node = endOf(path->segmentFromEnd(1));
            path->removeSegment(path->segmentFromEnd(0));
            path->removeSegment(path->segmentFromEnd(0));
            path->curveTo(p.x(), p.y(), p.x(), p.y(), node.x(), node.y());
            path->curveTo(p.x(), p.y(), p.x(), p.y(), node.x(), node.y());
        }
        CSVGPathSegCurvetoCubic *incoming = asCubic(path->segmentFromEnd(1));
        if (!incoming)
            return; // no node placed yet
        const QPointF node = endOf(incoming);
        if (const CSVGPathSeg *before = path->segmentFromEnd(2)) {
            const CSVGPathSegCurvetoCubic *beforeCubic = asCubic(path->segmentFromEnd(2));
            const QPointF first = beforeCubic
                    ? mirrored(QPointF(beforeCubic->x2, beforeCubic->y2), endOf(beforeCubic))
                    : endOf(before);
            incoming->x1 = first.x();
            incoming->y1 = first.y();
        }
        const QPointF second = mirrored(p, node);
        incoming->x2 = second.x();
        incoming->y2 = second.y();
        CSVGPathSeg *rubber = path->segmentFromEnd(0);
        if (CSVGPathSegCurvetoCubic *rubberCubic = asCubic(rubber)) {
            rubberCubic->x1 = rubberCubic->x2 = rubberCubic->x = node.x();
            rubberCubic->y1 = rubberCubic->y2 = rubberCubic->y = node.y();
        } else if (isLineto(rubber)) {
            rubber->x = p.x();
            rubber->y = p.y();
        }
        writePathData(path);
        return;
    }

    // Button up: the rubber end follows the pointer.
    CSVGPathSeg *rubber = path->segmentFromEnd(0);
    if (!rubber)
        return;
    const CSVGPathSeg *previous = path->segmentFromEnd(1);
    CSVGPathSegCurvetoCubic *rubberCubic = asCubic(rubber);
    if (!rubberCubic) {
        if (doc.isOrientationMode() && previous)
            p = HandleEditing::constrainDirection(endOf(previous), p);
        rubber->x = p.x();
        rubber->y = p.y();
    } else if (const CSVGPathSegCurvetoCubic *previousCubic = asCubic(path->segmentFromEnd(1))) {
        const QPointF first =
                mirrored(QPointF(previousCubic->x2, previousCubic->y2), endOf(previousCubic));
        rubberCubic->x1 = first.x();
        rubberCubic->y1 = first.y();
        rubberCubic->x2 = rubberCubic->x = p.x();
        rubberCubic->y2 = rubberCubic->y = p.y();
    }
    writePathData(path);
}

bool PenTool::isPathClosing(CSVGDocument &doc, CSVGElement *element)
{
    CSVGElementPath *path = asPath(element);
    if (!path || path->segmentCount() == 0)
        return false;
    const QPointF first = toDocument(path, endOf(path->segment(0)));
    const QPointF last = toDocument(path, endOf(path->segmentFromEnd(0)));

    if (within(first, last, doc.snapDistance()))
        return true;
    if (HandleEditing::hitNode(doc, first).index >= 0
        && HandleEditing::hitNode(doc, last).index >= 0)
        return true;

    QPointF firstProbe = first;
    QPointF lastProbe = last;
    CSVGElement *atFirst = EndSnapping::findOpenPathEnd(doc, firstProbe);
    CSVGElement *atLast = EndSnapping::findOpenPathEnd(doc, lastProbe);
    if (!atFirst || !atLast)
        return false;
    if (atFirst != atLast || atFirst != path)
        return true;
    return QLineF(first, last).length() < doc.snapDistance();
}

bool PenTool::finishPath(CSVGDocument &doc, std::unique_ptr<CSVGElement> &element)
{
    CSVGElementPath *path = asPath(element.get());
    CSVGElement *root = doc.getRootElement();
    if (!path || !root || path->segmentCount() < 2)
        return false;
    // The rubber segment left at the last node has no length. A path that
    // is only its start without it never enters the design.
    const bool zeroRubber =
            within(endOf(path->segmentFromEnd(0)), endOf(path->segmentFromEnd(1)),
                   ContinuationTolerance);
    if (zeroRubber && path->segmentCount() < 3)
        return false;

    root->adoptChild(element.release(), true);
    path->updateCTM(nullptr, false);
    auto addition = std::make_unique<CActionAdd>(&doc, root, path);
    doc.selectElement(path, Qt::red);
    doc.undoStack().push(std::move(addition));
    doc.markerSet().update(path, -1);

    if (zeroRubber) {
        path->removeSegment(path->segmentFromEnd(0));
        writePathData(path);
    }

    // Ends close to the open end of an outline continue it.
    CSVGPathSeg *start = path->segment(0);
    QPointF startPoint = toDocument(path, endOf(start));
    CSVGElement *atStart = EndSnapping::findOpenPathEnd(doc, startPoint);
    if (atStart) {
        const QPointF user = toUser(path, startPoint);
        start->x = user.x();
        start->y = user.y();
        writePathData(path);
        path->invalidateGeometryUpward();
    }
    CSVGPathSeg *end = path->segmentFromEnd(0);
    QPointF endPoint = toDocument(path, endOf(end));
    CSVGElement *atEnd = EndSnapping::findOpenPathEnd(doc, endPoint);
    if (atEnd) {
        const QPointF user = toUser(path, endPoint);
        end->x = user.x();
        end->y = user.y();
        writePathData(path);
        path->invalidateGeometryUpward();
    }
    path->updateGeometry();

    QList<CSVGElement *> joined{ path };
    for (CSVGElement *found : { atStart, atEnd }) {
        if (found && !joined.contains(found))
            joined.append(found);
    }
    CSVGDataRepair repair(&doc, joined);
    repair.setClosePaths(false);
    if (std::unique_ptr<CActionComposite> step = repair.repair(1000))
        doc.undoStack().push(std::move(step));

    doc.clearSelection();
    ToolStateMachine::setTool(doc, Tool::Select);
    doc.overlapCheck().checkQueued(false);
    doc.setContentChanged(true, true);
    return true;
}
