#pragma once

#include <QRectF>

class CSVGDocument;
class CSVGElement;

// Alignment of the selected pieces to each other and to the corners of a
// rectangle, and the orders the spacing commands sort by. Every command is
// one undo step: the open attribute composite records each "transform".
namespace SelectionAlign {

// Alignment of the selected shapes, one undo step each (the open attribute
// composite). Left edges to the leftmost, bottoms to the lowest, vertical
// centres to the first selected's; each needs two selected.
void alignLeft(CSVGDocument &doc);
void alignBottom(CSVGDocument &doc);
void alignHorLine(CSVGDocument &doc);
// Equal gaps between three or more selected shapes (all of them shapes),
// the outer two staying; the selection is left sorted by left edge.
void alignHorSpace(CSVGDocument &doc);
// Selects the top-level pieces inside the canvas (and every tear line)
// and moves them as one block 1 unit inside the rectangle's top-left corner.
void alignLeftTop(CSVGDocument &doc, const QRectF &rect);
// Moves the selection, with every tear line, as one block 1 unit inside
// the rectangle's bottom-left corner.
void alignLeftBottom(CSVGDocument &doc, const QRectF &rect);

// Orders of the spacing commands (strict; non-shapes compare equal):
// left / top edge of the local bounds mapped through the CTM.
bool compareByLeftEdge(CSVGElement *first, CSVGElement *second);
bool compareByTopEdge(CSVGElement *first, CSVGElement *second);
bool compareRectLeft(const QRectF &first, const QRectF &second);
bool compareRectTop(const QRectF &first, const QRectF &second);

} // namespace SelectionAlign
