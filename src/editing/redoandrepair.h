#pragma once

class CSVGDocument;

// Redo and open-piece repair of the editing menu.
namespace RedoAndRepair {

// Redoes the next undone step, returns to the select tool and clears the
// selection. An open attribute composite is closed first.
void redo(CSVGDocument &doc);

// Joins open pieces whose ends meet within 1/tolerance millimetres and
// groups outlines into pieces (shape repair over the visible top-level
// elements), one undo step; clears the selection.
void repairData(CSVGDocument &doc, int tolerance);

} // namespace RedoAndRepair
