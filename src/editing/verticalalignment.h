#pragma once

class CSVGDocument;

// Vertical alignment of the selected pieces and resizing to a typed size.
// Each command records the "transform" of every selected element in the
// document's transform action, so one undo restores all moved pieces.
namespace VerticalAlignment {

// Move the selected shapes so that their top edges meet the topmost.
void alignTop(CSVGDocument &doc);
// Move the selected shapes sideways onto the vertical centre line of the
// first selected element.
void alignVerLine(CSVGDocument &doc);
// With three or more shapes selected (and nothing else), spreads them to
// equal vertical gaps between the first and the last in top-edge order;
// the selection is left in that order.
void alignVerSpace(CSVGDocument &doc);
// Scales each selected shape to width x height millimetres inside the
// open transform action; finish closes it, so several calls with finish
// false and a last one with finish true make one undo step.
void zoomSize(CSVGDocument &doc, int width, int height, bool finish);

} // namespace VerticalAlignment
