#pragma once

#include <QString>

class CSVGDocument;
class CSVGElement;

// Commands on the selection: drawing order, deleting (also inside a text
// being edited), locking, grouping for printing and plotting, and the small
// queries the canvas and the size dialog ask.
namespace SelectionCommands {

// The single selected element becomes the root's last child (drawn on top).
void layerTop(CSVGDocument &doc);
// Deletes the highlighted element, else the selection, as one undo step;
// while a text is edited, deletes the character at the caret instead
// (false when the caret lies beyond the text). False when nothing is selected.
bool deleteSelection(CSVGDocument &doc);
// Locks the highlighted element, else every selected one; no undo step.
void lockSelection(CSVGDocument &doc);

// Moves the selected elements (element-number order) into one new "g" at
// the end of the root, without dissolving groups; needs two selected.
void makeGroup(CSVGDocument &doc);

// The "transform" text that turns the shape upside down about the centre
// of its bounds in document coordinates; empty for a non-shape.
QString flipTransformText(CSVGDocument &doc, CSVGElement *element);
// The first selected shape's bounds width / height as number text; empty
// when nothing is selected or it is not a shape.
QString selectionWidthText(CSVGDocument &doc);
QString selectionHeightText(CSVGDocument &doc);

} // namespace SelectionCommands
