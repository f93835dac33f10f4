#pragma once

class CSVGDocument;

// The document's undo entry. While a line, polyline or polygon is being drawn
// it takes back the last point or segment of that drawing; otherwise it
// undoes the last step of the history. Either way the drawing tool ends and
// nothing is selected afterwards.
namespace UndoEntry {

// The undo entry. In the polyline and polygon tools it drops the last
// point of the selected polyline or polygon, in the path-continuation
// tool the last segment of the selected path; in any other tool it undoes
// the last step of the history (an open attribute step is closed first).
// Then the tool returns to 0 and nothing is selected.
void undo(CSVGDocument &doc);

} // namespace UndoEntry
