#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class CSVGDocument;

// The node tools of the state machine: picking marker handles and outline
// points with a rubber band, dragging the picked handles in the move-point
// tool, and growing a picked stretch of an outline outwards.
namespace NodePicking {

// Rubber band of the pick tools: picks marker handles and outline points
// inside the rectangle; with shift the earlier picks stay. Always empty.
QPainterPath pickNodes(CSVGDocument &doc, const QRectF &rect, bool shift);
// Grows the picked stretch of the selected outline outwards by distance
// and replaces the shape by a "path" (one undo step); ends in tool 0.
// The region is not used.
void partialExpand(CSVGDocument &doc, const QPainterPath &region, double distance);
// A move with the button held in the move-point tool (toolstatemachine.h):
// the picked handles, or the one under the press, follow the pointer.
void dragNodes(CSVGDocument &doc, const QPointF &point, bool ctrl);

} // namespace NodePicking
