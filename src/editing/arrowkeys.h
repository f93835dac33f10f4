#pragma once

#include <QPointF>

class CSVGDocument;

// The arrow keys: they move the caret of a text being edited, else nudge the
// selection one step and add their direction to the shared nudge offset.
namespace ArrowKeys {

// Accumulated arrow-key offset, one for the process (GUI thread only).
QPointF nudgeOffset();
void setNudgeOffset(const QPointF &offset);

// Arrow keys: move the text caret while a text is edited (true), else
// nudge the selection one step in their direction and add that direction
// to the nudge offset (false).
bool OnKeyLeft(CSVGDocument &doc);
bool OnKeyRight(CSVGDocument &doc);
bool OnKeyUp(CSVGDocument &doc);
bool OnKeyDown(CSVGDocument &doc);

} // namespace ArrowKeys
