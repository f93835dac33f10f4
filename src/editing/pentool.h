#pragma once

#include <QPointF>
#include <memory>

class CSVGDocument;
class CSVGElement;

// The pen tool: a path drawn node by node, with smooth curves pulled out by
// dragging, ended by closing on itself or on open outline ends, then joined
// with the outlines it touches.
namespace PenTool {

// The pen path being drawn is a "path" outside the tree that always ends
// with a rubber segment following the pointer; its dynamic property
// "last_press_data" holds the "d" text written at the last node placed.
// Points are in document millimetres and mapped into the path's own
// coordinates. Nothing happens for an element that is not a "path".
//
// Fixes the rubber segment at the point as a node (leaving a curved node
// smoothly) and starts a new rubber segment there.
void appendPathNode(CSVGDocument &doc, CSVGElement *path, const QPointF &point);
// Pointer move. With the left button down the node placed last gets
// mirrored handles, the pointer drawing its outgoing one; with it up the
// rubber end follows. The point (DBL_MAX, DBL_MAX) restores "d" from
// "last_press_data".
void dragPathNode(CSVGDocument &doc, CSVGElement *path, const QPointF &point);
// Whether drawing ends: the ends lie within the snap distance of each
// other, or both lie on marker handles, or both reach open outline ends.
bool isPathClosing(CSVGDocument &doc, CSVGElement *path);
// Puts a pen path of two or more segments into the design (one undo
// step), drops a zero-length rubber segment, snaps its ends onto nearby
// open ends and joins it with those outlines (a second undo step), then
// clears the selection, returns to tool 0 and queues the overlap check.
// Takes ownership when the path went in (true); otherwise the caller
// keeps it.
bool finishPath(CSVGDocument &doc, std::unique_ptr<CSVGElement> &path);

} // namespace PenTool
