#pragma once

class CSVGDocument;

// The group command: the selected groups are dissolved and everything
// selected goes into one new group, as one undo step.
namespace Grouping {

// Dissolves the selected groups and puts everything selected into one new
// "g" at the end of the root, members in element-number order, its holes
// marked; one undo step. Nothing with fewer than two selected.
void groupSelection(CSVGDocument &doc);

} // namespace Grouping
