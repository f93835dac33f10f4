#pragma once

class CSVGDocument;

// Right-edge alignment and same height, size or width of the selection. Each
// changes only "transform" attributes inside one transform action, so each
// command is one undo step.
namespace SizeAlignment {

// Moves the selected shapes so that their right edges meet the rightmost
// one; one undo step, nothing with fewer than two selected.
void alignRight(CSVGDocument &doc);
// Scale the selected shapes after the first, about their top-left
// corners, to the first one's height, size or width; one undo step.
void alignSameHeight(CSVGDocument &doc);
void alignSameSize(CSVGDocument &doc);
void alignSameWidth(CSVGDocument &doc);

} // namespace SizeAlignment
