#pragma once

#include <QPointF>

class CSVGDocument;

// The drawing tools of the state machine: a press makes a line, rectangle,
// circle, ellipse, polyline or polygon in the default style of new shapes,
// moves reshape it, and leaving the tool tidies the figure and removes a
// shape that stayed too small to keep.
namespace DrawingTools {

// The steps of the tool state machine (toolstatemachine.h) in the drawing
// tools: the press, a move with the button held, a move of the trailing
// vertex of a polyline or polygon, and leaving the tool.
void pressDrawingTool(CSVGDocument &doc, const QPointF &point, bool alt);
void reshapeDrawnShape(CSVGDocument &doc, const QPointF &point, const QPointF &received, bool ctrl);
void moveTrailingVertex(CSVGDocument &doc, const QPointF &point, bool ctrl, bool alt);
void tidyTrailingVertex(CSVGDocument &doc);
void removeDegenerateGesture(CSVGDocument &doc);

} // namespace DrawingTools
