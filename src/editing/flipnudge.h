#pragma once

class CSVGDocument;

// Turning the selected pieces upside down in place, and nudging the
// selection by the snap step.
namespace FlipNudge {

// Turns every selected shape upside down in place; one undo step.
void mirrorBottom(CSVGDocument &doc);
// Moves the selection (the picked nodes in the move-point tool) by
// (dx, dy) times the setting "general/snapped"; nothing while the
// document has a tear line.
void moveSelection(CSVGDocument &doc, double dx, double dy);
// The nudge of the move-point tool: the picked handles (or the hot handle)
// move by (dx, dy) in the open handle-edit step.
void moveNodes(CSVGDocument &doc, double dx, double dy);

} // namespace FlipNudge
