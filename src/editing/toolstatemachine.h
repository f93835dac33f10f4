#pragma once

#include "document/svgmarkers.h"

#include <QList>
#include <QPointF>

class CSVGDocument;
class CSVGElement;

// The editor's state machine over a document (whose pointer gesture it
// moves): left-button press, move and release in the current tool, panning, Escape and the tool
// switch, and the select-and-move tool itself. The drawing tools live in drawingtools.cpp, the node
// tools in nodepicking.cpp.
namespace ToolStateMachine {

// modifier is Shift in tools 0 and 28 and Ctrl in the others.
int mousePress(CSVGDocument &doc, const QPointF &point, bool modifier, bool alt);
// Called with and without a pressed button.
int mouseMove(CSVGDocument &doc, const QPointF &point, bool ctrl, bool alt);
int mouseRelease(CSVGDocument &doc, const QPointF &point, bool ctrl);

// Middle button: while panning, moves change nothing in the design.
int beginPan(CSVGDocument &doc, const QPointF &point);
int endPan(CSVGDocument &doc, const QPointF &point);
// Escape: later moves are hover moves; the nudge offset starts again.
int resetNudge(CSVGDocument &doc);
// Ends the gesture of the old tool (trailing vertex, a drawn shape too
// small to keep), then switches and emits toolChanged(). Nothing when
// the tool is the current one.
void setTool(CSVGDocument &doc, int tool);
// The root's shape children, in child order, whose bounds hold the point
// and whose hit test accepts it.
QList<CSVGElement *> elementsAt(CSVGDocument &doc, const QPointF &point);

// The steps of the select-and-move tool.
int selectToolPress(CSVGDocument &doc, const QPointF &point, bool shift);
int selectToolDrag(CSVGDocument &doc, const QPointF &point, bool ctrl);
void selectToolRelease(CSVGDocument &doc, const QPointF &point, bool ctrl);

// The marker handle a snap tool snaps to; moving tells a move from a press.
CSVGHandle snapTarget(const CSVGDocument &doc, const QPointF &point, bool moving);

} // namespace ToolStateMachine
