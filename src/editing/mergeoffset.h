#pragma once

#include <clipper.hpp>

class CSVGDocument;

// Merge and offset: selected pieces replaced by new "path" outlines computed
// on the polygon library, each command one undo step.
namespace MergeOffset {

// Replaces the selected pieces (two or more) by the paths of the union of
// their outlines, as one undo step; the pieces go even when the union is
// empty. Nothing is selected afterwards.
void mergeShapes(CSVGDocument &doc);
// Replaces, in each selected element, the leaf with the largest own box
// (the element itself when it has no leaves) by a "path" along its
// outline offset by delta millimetres, drawn in the style of new shapes.
// One undo step; nothing is selected afterwards. An element whose offset
// leaves nothing stays as it is.
void offsetSelection(CSVGDocument &doc, double delta, double roundPrecision,
                     ClipperLib::JoinType joinType = ClipperLib::jtRound,
                     ClipperLib::EndType endType = ClipperLib::etClosedPolygon);

} // namespace MergeOffset
