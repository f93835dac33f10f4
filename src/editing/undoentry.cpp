// The document's undo entry. While a line, polyline or polygon is being drawn
// it takes back the last point or segment of that drawing; otherwise it
// undoes the last step of the history. Either way the drawing tool ends and
// nothing is selected afterwards.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "editing/toolstatemachine.h"
#include "editing/undoentry.h"
#include "model/svgelementpath.h"
#include "model/svgelementpolyline.h"

namespace {

// Drops the last segment of a path being continued; false when the element
// is not a path of more than one segment.
bool dropLastSegment(CSVGElement *element)
{
    if (!element || element->tagId() != CSVGElementTag::Path)
        return false;
    auto *path = static_cast<CSVGElementPath *>(element);
    if (path->segmentCount() < 2)
        return false;
    path->removeSegment(path->segmentFromEnd(0));
    path->setAttribute(QStringLiteral("d"), path->pathData(), true);
    return true;
}

// Drops the last point of a polyline or polygon being drawn; false for any
// other element.
bool dropLastPoint(CSVGElement *element)
{
    if (!element
        || (element->tagId() != CSVGElementTag::Polyline
            && element->tagId() != CSVGElementTag::Polygon))
        return false;
    QVector<QPointF> points = static_cast<CSVGElementPolyline *>(element)->points();
    if (!points.isEmpty())
        points.removeLast();
    element->setAttribute(QStringLiteral("points"), CSVGElementPolyline::pointsText(points), true);
    return true;
}

} // namespace

void UndoEntry::undo(CSVGDocument &doc)
{
    // An attribute step still being recorded is closed before anything is
    // taken back, so it is never undone half-written.
    doc.endTransformAction();

    const int tool = doc.currentTool();
    if (tool == Tool::PolylineDrawing || tool == Tool::PolygonDrawing
        || tool == Tool::PathContinuation) {
        CSVGElement *element = doc.firstSelected();
        const bool dropped
            = tool == Tool::PathContinuation ? dropLastSegment(element) : dropLastPoint(element);
        if (dropped) {
            doc.emitChanged();
            doc.setMarkerRefresh(true);
            doc.setContentChanged(true, false);
            doc.markerSet().update(element, -1);
        }
    } else {
        {
            // Nothing stays selected below: what the step selects is never seen.
            const CSVGDocument::SelectionDropped dropped(&doc);
            doc.undoStack().undo();
        }
        doc.emitChanged();
        doc.setContentChanged(true, false);
    }

    ToolStateMachine::setTool(doc, Tool::Select);
    doc.emitChanged();
    doc.setContentChanged(true, false);
    doc.clearSelection();
}
